#pragma once
// What every edit of the program shares when it refuses what was typed: the name the user knows
// the control by, the refusal shown with the focus kept on the control, and the refusal of
// characters that text stored as Windows-1252 bytes cannot hold.
#include <QString>

class QWidget;

namespace vz::ui {

// The name the user sees a control under: the text of the label that names it (its buddy), for a
// memo the title of the group box it sits in, else `fallback`, else its accessible name, tool tip
// or placeholder text; empty when it has none (never its internal object name).
QString LabelShown(const QWidget* control, const QString& fallback = QString());

// Shows a refusal of what was typed into `control` (an error box titled with the application's
// title, as the grids show theirs) and gives the control the focus again, in its own window.
void ShowRefusal(QWidget* control, const QString& message);

// Brings the window (and the child window of the main window) that holds `control` to the front
// and gives the control the focus; false when it cannot take it (gone, hidden or disabled).
bool FocusControl(QWidget* control);

// Text edits (QLineEdit, QPlainTextEdit) whose text is stored in a database as Windows-1252: a
// typed or pasted character without a Windows-1252 byte is taken out again and refused, naming
// the control and the character. `w` is such an edit, or a widget whose edits all are.
void RefuseNonWin1252(QWidget* w);

// `scope` (a screen, or a dialog whose texts end in SQL) keeps every plain edit and memo inside it
// within Windows-1252 as RefuseNonWin1252 does, those made later included, from the moment each
// takes the focus or a drop. Not the cell editors of item views (their fields refuse), not an
// edit marked with AllowNonWin1252, and nothing in a window of its own (file choosers, prompts).
void GuardTextForDatabase(QWidget* scope);
// An edit whose text never reaches a database (a folder's path): any character is typed there.
void AllowNonWin1252(QWidget* edit);

// The most characters a memo (QPlainTextEdit) of the program holds: a paste or drop that would make
// it longer is refused with a message, naming the memo (a long line takes the memo's layout
// seconds or minutes). Typing and the program's own texts are not limited.
constexpr int MemoMaxLength = 65536;

} // namespace vz::ui
