#pragma once
// What the report screens share: their handlers run through ExecutaTela, which hands an error to
// the application's error display (installed by the application; a plain error box until then).
#include <exception>
#include <functional>

namespace vz {

// The application's error display (nullptr: an error box titled with the application's title).
extern std::function<void(std::exception_ptr)> TratadorErroTela;

// Runs a handler; an error is shown and gives false.
bool ExecutaTela(const std::function<void()>& fn);

} // namespace vz
