#pragma once
// The screens opened by class name. Each screen's unit offers a Register<Unit>() function that
// registers its form class; RegisterScreens calls them all at start-up (so every screen is linked
// into the program), UnregisterScreens undoes it at the end.
namespace vz::app {

void RegisterScreens();
void UnregisterScreens();

} // namespace vz::app
