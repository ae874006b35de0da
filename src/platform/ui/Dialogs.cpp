/*
 * Dialogs() returns the installed service, or else a function-local QtDialogService, and the
 * common forms on DialogService all call messageBox. The Qt service shows plain-text boxes with
 * Portuguese buttons, CR line breaks turned into LF, a scroll area for tall texts and a width that
 * fits the title, then gives the focus back. File choosers are Qt's non-native QFileDialog with a
 * proxy that formats size and date in Portuguese. Prompts are laid out by hand in dialog units.
 * ScriptedDialogs installs itself in its constructor, records each request, calls onRequest and
 * then answers from its queues.
 */
#include "Dialogs.h"

#include "EditGuards.h"
#include "platform/text/DelphiConv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include <algorithm>

namespace vz::ui {

namespace {

QString& appTitle()
{
    // Empty until SetApplicationTitle is called; showMessage uses it as the box title.
    static QString t;
    return t;
}

// Null means the Qt service is used; SetDialogs stores the pointer and never deletes it.
DialogService* g_service = nullptr;
// An empty function until SetDateEditFactory is called; runPrompt then builds a plain QLineEdit
// with its own calendar button.
DateEditFactory g_dateEdit;

QtDialogService& qtService()
{
    static QtDialogService s;
    return s;
}

QMessageBox::Icon toQtIcon(DlgIcon icon)
{
    switch (icon) {
    case DlgIcon::Information: return QMessageBox::Information;
    case DlgIcon::Warning: return QMessageBox::Warning;
    case DlgIcon::Error: return QMessageBox::Critical;
    case DlgIcon::Question: return QMessageBox::Question;
    case DlgIcon::None: break;
    }
    // None, and any value the switch does not list, map to NoIcon.
    return QMessageBox::NoIcon;
}

// First of the buttons in the order a box lays them out.
QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    // Used when neither the chosen button nor the default is in the set. For Yes|No it gives Yes,
    // and for Cancel|Retry it gives Retry, since Retry comes earlier here.
    static const QMessageBox::StandardButton order[] = {
        QMessageBox::Ok,      QMessageBox::Yes,   QMessageBox::YesToAll, QMessageBox::No,
        QMessageBox::NoToAll, QMessageBox::Abort, QMessageBox::Retry,    QMessageBox::Ignore,
        QMessageBox::Cancel,  QMessageBox::Close, QMessageBox::Save,     QMessageBox::Discard,
        QMessageBox::Apply,   QMessageBox::Help};
    for (auto b : order)
        if (buttons.testFlag(b)) return b;
    // Reached when `buttons` holds none of the listed ones, for example an empty set or only
    // SaveAll, Open, Reset or RestoreDefaults.
    return QMessageBox::Ok;
}

QWidget* dialogParent(QWidget* parent)
{
    if (parent) return parent;
    // A null parent falls back to the active window; if that is null too, the dialog is top-level.
    return QApplication::activeWindow();
}

// Average character width and text height of a font, as the classic dialog units measure them.
QSize averageCharSize(const QFont& font)
{
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters make the integer division a mean advance: a 364-pixel run gives a width of 7.
    return {fm.horizontalAdvance(letters) / 52, fm.height()};
}

const QString kDataInvalida =
    QStringLiteral("Data inválida. Informe a data no formato DD/MM/AAAA ou deixe o campo em branco.");

// A date as DD/MM/YYYY, or no date at all (blank, or the empty mask of a date edit).
bool isDateOrBlank(const QString& text)
{
    // Slashes are removed first, so a date edit's empty mask such as "  /  /    " counts as blank.
    QString digits = text;
    digits.remove(QLatin1Char('/'));
    if (digits.trimmed().isEmpty()) return true;
    static const QRegularExpression form(QStringLiteral("^\\s*\\d{1,2}/\\d{1,2}/\\d{4}\\s*$"));
    QDate d;
    // Both the shape (one or two digits for day and month, four for the year, spaces allowed
    // around them) and tryStrToDate must accept the text.
    return form.match(text).hasMatch() && text::tryStrToDate(text.trimmed(), d);
}

int mulDiv(int a, int b, int c)
{
    // Rounds to the nearest value by adding half of c before the integer division, and works in 64
    // bits so a*b cannot overflow an int. mulDiv(8, 7, 4) = (56 + 2) / 4 = 14. Callers pass only 4
    // or 8 as c.
    return int((qint64(a) * b + c / 2) / c);
}

// A prompt dialog: a word-wrapped label, an edit (with a calendar button for dates), OK and
// Cancelar, laid out in dialog units of the dialog's font.
bool runPrompt(QWidget* parent, const QString& caption, const QString& prompt, QString& value, bool date)
{
    // Taken before the dialog exists, so the focus can be returned after exec; the QPointer
    // becomes null if that widget is destroyed meanwhile.
    const QPointer<QWidget> focoAntes = QApplication::focusWidget();
    QDialog dlg(dialogParent(parent));
    dlg.setWindowTitle(caption);
    dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const QSize dim = averageCharSize(dlg.font());
    // The floor of 1 keeps every dialog-unit size above zero, even for a degenerate font.
    const int X = qMax(1, dim.width()), Y = qMax(1, dim.height());

    auto* label = new QLabel(prompt, &dlg);
    label->setWordWrap(true);
    // Horizontal units are quarters of X and vertical ones eighths of Y. With X = 7 the label sits
    // 14 px from the left and is 287 px wide.
    const int left = mulDiv(8, X, 4);
    const int width = mulDiv(164, X, 4);
    label->setFixedWidth(width);
    label->move(left, mulDiv(8, Y, 8));
    // With the width fixed and wrapping on, adjustSize grows only the height to fit the wrapped
    // prompt, and that height places the edit.
    label->adjustSize();

    // A date is typed as into every date edit of the program, when one was installed.
    QLineEdit* edit = date && g_dateEdit ? g_dateEdit(&dlg) : nullptr;
    const bool dateEdit = edit != nullptr;
    if (!edit) {
        edit = new QLineEdit(&dlg);
        edit->setMaxLength(255);
    }
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setText(value);
    // geometry().bottom() is the last pixel row of the label, so +1 is the first free row and 5
    // more is the gap.
    const int editTop = label->geometry().bottom() + 1 + 5;
    if (dateEdit) {
        // An installed date edit takes the full width and gets no calendar button.
        edit->setGeometry(left, editTop, width, edit->sizeHint().height());
    } else if (date) {
        // The button is square, as wide as the edit is tall, and its width comes out of the edit's
        // width.
        const int buttonW = edit->sizeHint().height();
        edit->setGeometry(left, editTop, width - buttonW, edit->sizeHint().height());
        auto* calButton = new QToolButton(&dlg);
        calButton->setObjectName(QStringLiteral("Calendar"));
        calButton->setText(QStringLiteral("..."));
        // NoFocus keeps the caret in the edit when the button is clicked.
        calButton->setFocusPolicy(Qt::NoFocus);
        calButton->setGeometry(left + width - buttonW, editTop, buttonW, edit->height());
        // dlg is captured by reference and the widgets by pointer; the button can be clicked only
        // while dlg.exec runs, when all of them are alive.
        QObject::connect(calButton, &QToolButton::clicked, &dlg, [&dlg, edit, calButton] {
            QMenu menu(&dlg);
            auto* cal = new QCalendarWidget(&menu);
            cal->setObjectName(QStringLiteral("Calendario"));
            // Month and day names in Portuguese whatever the process's locale.
            cal->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
            cal->setFirstDayOfWeek(Qt::Sunday);
            cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            cal->setMinimumSize(cal->sizeHint());
            QDate current;
            // Text that does not parse opens the calendar on today; the edit stays unchanged until
            // a day is clicked.
            if (!text::tryStrToDate(edit->text().trimmed(), current)) current = QDate();
            cal->setSelectedDate(current.isValid() ? current : QDate::currentDate());
            auto* action = new QWidgetAction(&menu);
            action->setDefaultWidget(cal);
            menu.addAction(action);
            QObject::connect(cal, &QCalendarWidget::clicked, &menu, [&menu, edit](const QDate& d) {
                // Written back as dd/MM/yyyy, which is the form isDateOrBlank accepts.
                edit->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
                edit->selectAll();
                menu.close();
            });
            // The menu runs its own modal loop; the menu, and the calendar it owns, are destroyed
            // when the lambda returns.
            menu.exec(calButton->mapToGlobal(QPoint(0, calButton->height())));
        });
    } else {
        edit->setGeometry(left, editTop, width, edit->sizeHint().height());
    }
    edit->selectAll();
    edit->setFocus();

    const int buttonTop = edit->geometry().bottom() + 1 + 15;
    // Buttons are 50 by 14 dialog units and at least 23 px tall.
    const int bw = mulDiv(50, X, 4), bh = qMax(mulDiv(14, Y, 8), 23);
    auto* ok = new QPushButton(QStringLiteral("&OK"), &dlg);
    ok->setObjectName(QStringLiteral("OK"));
    // OK sits at 38 units and Cancelar at 92; with X = 7 that is 67 and 161 px, each button 88 px
    // wide.
    ok->setGeometry(mulDiv(38, X, 4), buttonTop, bw, bh);
    // As the default, OK is pressed by Enter, so Enter also goes through the date check.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), &dlg);
    cancel->setObjectName(QStringLiteral("Cancelar"));
    cancel->setGeometry(mulDiv(92, X, 4), buttonTop, bw, bh);
    // OK is not connected straight to accept, so a date prompt can refuse bad text and stay open.
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&dlg, edit, caption, date] {
        // A date prompt gives back a date or nothing: other text is refused, saying why.
        if (date && !isDateOrBlank(edit->text())) {
            // Shown through Dialogs(), so a scripted service records this refusal instead of
            // showing it.
            Dialogs().messageBox(&dlg, caption, kDataInvalida, DlgIcon::Error, QMessageBox::Ok,
                                 QMessageBox::Ok);
            edit->setFocus();
            edit->selectAll();
            return;
        }
        dlg.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // The width is 180 units; the height is the bottom of the buttons plus 13 px.
    dlg.setFixedSize(mulDiv(180, X, 4), buttonTop + bh + 13);
    if (const QScreen* s = dlg.screen()) {
        const QRect area = s->availableGeometry();
        // Centred on the available area of the dialog's screen, not on its parent.
        dlg.move(area.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    }
    const bool confirmado = dlg.exec() == QDialog::Accepted;
    // `value` is written only on accept; Cancel or closing the dialog leaves it as it was.
    if (confirmado) value = edit->text();
    FocusControl(focoAntes);
    return confirmado;
}

// Portuguese captions for every standard button a box can have.
void traduzBotoes(QMessageBox& box)
{
    // Buttons the box does not have are skipped. The ampersand marks each keyboard mnemonic.
    static const struct {
        QMessageBox::StandardButton botao;
        const char* texto;
    } textos[] = {{QMessageBox::Ok, "OK"},
                  {QMessageBox::Yes, "&Sim"},
                  {QMessageBox::No, "&Não"},
                  {QMessageBox::Cancel, "Cancelar"},
                  {QMessageBox::YesToAll, "Sim para &todos"},
                  {QMessageBox::NoToAll, "Não para t&odos"},
                  {QMessageBox::Abort, "&Anular"},
                  {QMessageBox::Retry, "&Repetir"},
                  {QMessageBox::Ignore, "&Ignorar"},
                  {QMessageBox::Close, "&Fechar"},
                  {QMessageBox::Save, "&Salvar"},
                  {QMessageBox::Discard, "&Descartar"},
                  {QMessageBox::Apply, "&Aplicar"},
                  {QMessageBox::Help, "A&juda"},
                  {QMessageBox::SaveAll, "Salvar &todos"},
                  {QMessageBox::Open, "&Abrir"},
                  {QMessageBox::Reset, "&Redefinir"},
                  {QMessageBox::RestoreDefaults, "Restaurar &padrões"}};
    for (const auto& t : textos)
        if (QAbstractButton* b = box.button(t.botao)) b->setText(QString::fromUtf8(t.texto));
}

// The smallest main window, which every box fits in, title bar included.
constexpr QSize kJanelaMinima(950, 498);
// Pixels set aside for the title bar when working out the room left for the text.
constexpr int kBarraDeTitulo = 40;

// A text taller than the room of the smallest main window (a long list of orders) scrolls inside
// the box, whose buttons stay in view.
void cabeNaJanelaMinima(QMessageBox& box)
{
    // The label and the grid are found in the box's own children; if either is absent, the box is
    // left unchanged.
    auto* rotulo = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grade = qobject_cast<QGridLayout*>(box.layout());
    if (!rotulo || !grade) return;
    QSize limite = kJanelaMinima;
    // Bounded by the screen, so a small screen lowers both the width and the height limit.
    if (const QScreen* tela = box.screen()) limite = limite.boundedTo(tela->availableGeometry().size());
    // The wrapping width is 500 px, or less when the limit is narrower than 700 px.
    const int larguraTexto = qMin(500, limite.width() - 200);
    const bool quebra = rotulo->wordWrap();
    // Wrapping is turned on only to measure the height, then set back, so a short text keeps the
    // label as the box made it.
    rotulo->setWordWrap(true);
    const int alturaTexto = rotulo->heightForWidth(larguraTexto);
    rotulo->setWordWrap(quebra);
    int resto = 0;
    if (const auto* botoes = box.findChild<QDialogButtonBox*>()) resto += botoes->sizeHint().height();
    const QMargins m = grade->contentsMargins();
    // Everything except the text: the button box, the grid margins, two spacings of at least 6 px,
    // and 8 px. With a limit of 498, a 40-pixel title bar and 60 px for the rest, the text may be
    // 398 px tall before it scrolls.
    resto += m.top() + m.bottom() + 2 * qMax(grade->verticalSpacing(), 6) + 8;
    const int alturaMaxima = limite.height() - kBarraDeTitulo - resto;
    if (alturaTexto <= alturaMaxima) return;
    const int indice = grade->indexOf(rotulo);
    if (indice < 0) return;
    int linha = 0, coluna = 0, linhas = 1, colunas = 1;
    grade->getItemPosition(indice, &linha, &coluna, &linhas, &colunas);
    // Removes the label's layout item (the item is deleted, not the label), so the same grid cell
    // can take the scroll area.
    delete grade->takeAt(indice);
    auto* rolagem = new QScrollArea(&box);
    rolagem->setObjectName(QStringLiteral("vz_msgbox_rolagem"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget reparents the label to the scroll area, which owns it from then on.
    rolagem->setWidget(rotulo);
    rotulo->setWordWrap(true);
    // Wider than the box's own wrapping width, so the box keeps the text wrapped.
    rolagem->setMinimumWidth(larguraTexto + rolagem->verticalScrollBar()->sizeHint().width() + 20);
    // Fixed to the room that is left, so the buttons below stay in view.
    rolagem->setFixedHeight(alturaMaxima);
    grade->addWidget(rolagem, linha, coluna, linhas, colunas);
}

// A box as wide as its title: a short text made it narrower, and the window manager cut the title
// ("VZ Ve… ralvo"). Its title bar also holds the icon and three buttons, and its font is bold.
void tituloInteiro(QMessageBox& box)
{
    auto* grade = qobject_cast<QGridLayout*>(box.layout());
    if (!grade || box.windowTitle().isEmpty()) return;
    QFont negrito = box.font();
    negrito.setBold(true);
    // The bold title width, plus four 24-pixel slots for the icon and the three title-bar buttons,
    // plus 16 px.
    const int largura = QFontMetrics(negrito).horizontalAdvance(box.windowTitle()) + 4 * 24 + 16;
    const QMargins m = grade->contentsMargins();
    // A zero-height spacer across a new bottom row raises the layout's minimum width, which widens
    // the box without making it taller.
    grade->addItem(
        new QSpacerItem(largura - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
        grade->rowCount(), 0, 1, grade->columnCount());
}

// The file chooser's columns as the program shows them: "Data de modificação" as every date of
// the program (DD/MM/YYYY HH:MM) and "Tamanho" with a decimal comma ("1,33 KiB"), not in the
// process's C locale ("15 Dec 2026", "1.33 KiB").
class ArquivosEmPortugues : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // In a QFileSystemModel, column 1 is the size and column 3 the modification time; other
        // columns and roles pass through unchanged.
        if ((index.column() == 1 || index.column() == 3) && role == Qt::DisplayRole)
            if (const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
                const QModelIndex origem = mapToSource(index);
                if (index.column() == 1) {
                    // Folders fall through to the default, so their size cell stays as Qt shows
                    // it.
                    if (!fs->isDir(origem)) return brasil.formattedDataSize(fs->size(origem));
                } else if (const QDateTime quando = fs->lastModified(origem); quando.isValid())
                    return brasil.toString(quando, QStringLiteral("dd/MM/yyyy HH:mm"));
            }
        // Also reached when the source is not a QFileSystemModel, or when the modification time is
        // invalid.
        return QSortFilterProxyModel::data(index, role);
    }
};

// Qt's own file chooser, Portuguese in every column, its places whole in the sidebar. Empty when
// cancelled.
QStringList escolheArquivos(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QFileDialog::FileMode modo, QFileDialog::AcceptMode aceita)
{
    QFileDialog dlg(dialogParent(parent), caption, dir, filter);
    // Qt's own dialog is required: a proxy model and the child lookups by name below only work on
    // its widgets.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(modo);
    dlg.setAcceptMode(aceita);
    // Only in folder mode are files hidden.
    if (modo == QFileDialog::Directory) dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setProxyModel(new ArquivosEmPortugues(&dlg));
    if (auto* lugares = dlg.findChild<QListView*>(QStringLiteral("sidebar"))) {
        // The widest place name, plus both frame edges and 8 px, so no place name is cut.
        const int largura = lugares->sizeHintForColumn(0) + 2 * lugares->frameWidth() + 8;
        lugares->setMinimumWidth(largura);
        if (auto* divisor = dlg.findChild<QSplitter*>(QStringLiteral("splitter"));
            divisor && divisor->count() == 2)
            divisor->setSizes({largura, qMax(divisor->width() - largura, largura)});
    }
    if (auto* lista = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Qt sizes the date column for "10/29/81 02:02PM" and the name for 26 letters: in a narrow
        // chooser the date and its header were cut at the right. Both whole; the name takes the rest.
        QHeaderView* cabecalho = lista->header();
        const int margem =
            2 * (lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1);
        const int data =
            lista->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 2 * margem;
        // The date column takes the larger of the measured sample and Qt's hint. With stretch
        // moved from the last column to the name column, the other columns keep their widths.
        cabecalho->resizeSection(3, std::max(data, cabecalho->sectionSizeHint(3)));
        cabecalho->setStretchLastSection(false);
        cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Cancel gives an empty list; the single-result callers turn it into an empty string with
    // value(0).
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles();
}

} // namespace

void SetDateEditFactory(DateEditFactory factory)
{
    // Applies to every later prompt; an empty function brings back the plain edit with its
    // calendar button.
    g_dateEdit = std::move(factory);
}

QString ApplicationTitle()
{
    return appTitle();
}

void SetApplicationTitle(const QString& title)
{
    appTitle() = title;
}

DialogService& Dialogs()
{
    // With nothing installed, the function-local Qt service is returned as its base class.
    return g_service ? *g_service : static_cast<DialogService&>(qtService());
}

DialogService* SetDialogs(DialogService* service)
{
    // Returned so a caller can put the earlier service back; null means the Qt service was in use.
    DialogService* previous = g_service;
    g_service = service;
    return previous;
}

// ---- common forms --------------------------------------------------------------------------

void DialogService::information(const QString& title, const QString& text, QWidget* parent)
{
    messageBox(parent, title, text, DlgIcon::Information, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::warning(const QString& title, const QString& text, QWidget* parent)
{
    messageBox(parent, title, text, DlgIcon::Warning, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::error(const QString& title, const QString& text, QWidget* parent)
{
    messageBox(parent, title, text, DlgIcon::Error, QMessageBox::Ok, QMessageBox::Ok);
}

bool DialogService::question(const QString& title, const QString& text, QWidget* parent)
{
    // Every answer other than Yes gives false.
    return messageBox(parent, title, text, DlgIcon::Question, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::Yes) == QMessageBox::Yes;
}

void DialogService::showMessage(const QString& text, QWidget* parent)
{
    // The title comes from ApplicationTitle and is empty if it was never set.
    messageBox(parent, ApplicationTitle(), text, DlgIcon::None, QMessageBox::Ok, QMessageBox::Ok);
}

// ---- Qt ------------------------------------------------------------------------------------

QMessageBox::StandardButton QtDialogService::messageBox(QWidget* parent, const QString& title,
                                                        const QString& text, DlgIcon icon,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    // Texts break lines with CR (as the Windows boxes did); Qt breaks them at LF only.
    QString shown = text;
    // CR LF is replaced first and a lone CR after, so "a\r\nb" becomes one line break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The control the message is about, else the one that had the focus, gets it back afterwards:
    // closing the box must not hand the focus to another child window.
    const QPointer<QWidget> sujeito = parent;
    const QPointer<QWidget> focoAntes = QApplication::focusWidget();
    QMessageBox box(toQtIcon(icon), title, shown, buttons, dialogParent(parent));
    // Plain text, so a "<" in a message is shown as written and not read as markup.
    box.setTextFormat(Qt::PlainText);
    // The default is set only when it is one of the box's buttons.
    if (buttons.testFlag(defaultButton)) box.setDefaultButton(defaultButton);
    traduzBotoes(box);
    // Buttons are translated before the text is measured, because the room for the text depends on
    // the button box's size hint; the title spacer is added last.
    cabeNaJanelaMinima(box);
    tituloInteiro(box);
    const int r = box.exec();
    // The subject control comes first; if FocusControl returns false for it, the widget focused
    // before the box is tried.
    if (!FocusControl(sujeito)) FocusControl(focoAntes);
    const auto chosen = QMessageBox::StandardButton(r);
    // A result outside `buttons` is replaced by the default button if the box has it, otherwise by
    // firstButton.
    if (buttons.testFlag(chosen)) return chosen;
    return buttons.testFlag(defaultButton) ? defaultButton : firstButton(buttons);
}

QString QtDialogService::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return escolheArquivos(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen)
        .value(0);
}

QStringList QtDialogService::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    return escolheArquivos(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString QtDialogService::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return escolheArquivos(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave)
        .value(0);
}

QString QtDialogService::directoryName(QWidget* parent, const QString& caption, const QString& dir)
{
    return escolheArquivos(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen)
        .value(0);
}

bool QtDialogService::inputDate(QWidget* parent, const QString& caption, const QString& prompt,
                                QString& value)
{
    return runPrompt(parent, caption, prompt, value, true);
}

bool QtDialogService::inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                QString& value)
{
    return runPrompt(parent, caption, prompt, value, false);
}

// ---- scripted ------------------------------------------------------------------------------

ScriptedDialogs::ScriptedDialogs()
{
    // Installs itself at once and keeps the earlier service for the destructor.
    m_previous = SetDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Restores the earlier service only while this one is still installed, so a service set later
    // is not replaced.
    if (&Dialogs() == this) SetDialogs(m_previous);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Request& r : requests)
        if (r.kind == Kind::Message) out << r.text;
    return out;
}

QList<ScriptedDialogs::Request> ScriptedDialogs::messageRequests() const
{
    QList<Request> out;
    for (const Request& r : requests)
        if (r.kind == Kind::Message) out << r;
    return out;
}

QMessageBox::StandardButton ScriptedDialogs::messageBox(QWidget*, const QString& title, const QString& text,
                                                        DlgIcon icon, QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    Request r;
    r.kind = Kind::Message;
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    requests << r;
    // Runs before the queue is read, so the callback can push the answer for this very request.
    if (onRequest) onRequest(r);
    if (!this->buttons.isEmpty()) {
        // A scripted button is used up even when the box lacks it; the default then answers
        // instead.
        const auto b = this->buttons.takeFirst();
        if (buttons.testFlag(b)) return b;
    }
    return buttons.testFlag(defaultButton) ? defaultButton : firstButton(buttons);
}

QStringList ScriptedDialogs::nextFiles(Kind kind, const QString& caption, const QString& dir,
                                       const QString& filter)
{
    Request r;
    r.kind = kind;
    r.title = caption;
    // Choosers store the filter in `text` and the start folder in `value`.
    r.text = filter;
    r.value = dir;
    requests << r;
    if (onRequest) onRequest(r);
    // An empty queue answers as a cancelled chooser.
    if (files.isEmpty()) return {};
    return files.takeFirst();
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return nextFiles(Kind::OpenFile, caption, dir, filter).value(0);
}

QStringList ScriptedDialogs::openFileNames(QWidget*, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    return nextFiles(Kind::OpenFiles, caption, dir, filter);
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return nextFiles(Kind::SaveFile, caption, dir, filter).value(0);
}

QString ScriptedDialogs::directoryName(QWidget*, const QString& caption, const QString& dir)
{
    return nextFiles(Kind::Directory, caption, dir, QString()).value(0);
}

bool ScriptedDialogs::nextPrompt(Kind kind, const QString& caption, const QString& prompt, QString& value)
{
    Request r;
    r.kind = kind;
    r.title = caption;
    r.text = prompt;
    r.value = value;
    requests << r;
    if (onRequest) onRequest(r);
    if (prompts.isEmpty()) return false;
    const std::optional<QString> answer = prompts.takeFirst();
    // A nullopt entry is used up and cancels the prompt, leaving `value` unchanged.
    if (!answer) return false;
    value = *answer;
    return true;
}

bool ScriptedDialogs::inputDate(QWidget*, const QString& caption, const QString& prompt, QString& value)
{
    return nextPrompt(Kind::Date, caption, prompt, value);
}

bool ScriptedDialogs::inputText(QWidget*, const QString& caption, const QString& prompt, QString& value)
{
    return nextPrompt(Kind::Text, caption, prompt, value);
}

} // namespace vz::ui
