/*
 * Runs a report screen's handler and turns its failure into a result of false: EAbort ends
 * quietly, and any other exception goes to TratadorErroTela or, when none is installed, to an
 * error box.
 */
#include "TelaRelatorio.h"

#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

namespace vz {

std::function<void(std::exception_ptr)> TratadorErroTela;

bool ExecutaTela(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (...) {
        if (TratadorErroTela) {
            TratadorErroTela(std::current_exception());
        } else {
            QString text = ExceptionMessage(std::current_exception());
            // A period is added only when the text lacks one, for example "Falha" becomes
            // "Falha.".
            if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
            ui::Dialogs().error(ui::ApplicationTitle(), text);
        }
        return false;
    }
}

} // namespace vz
