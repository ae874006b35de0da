#pragma once
// The main form: icon bar, tab bar, client area for the child windows, status clock, report menu
// and notification-area icon. Its creation connects both databases.
#include "TrayNotifier.h"
#include "components/tabs/VZTabs.h"
#include "dbaccess/VZQuery.h"
#include "platform/ui/Form.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <memory>

class QVBoxLayout;

namespace vz::app {

// A picture that answers clicks (the icons of the bars).
class TClickImage : public QLabel {
    Q_OBJECT
public:
    explicit TClickImage(QWidget* parent = nullptr);
    // A right click shows this menu at the pointer (nullptr: none).
    QPointer<QMenu> PopupMenu;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // With a focus policy (the side bar's icons): Enter and Space click, and the focus shows.
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool m_pressed = false;
};

class TfmMenu : public ui::TForm {
    Q_OBJECT
public:
    // args: the command-line arguments after the program's name.
    explicit TfmMenu(const QStringList& args = {}, QWidget* parent = nullptr);
    ~TfmMenu() override;

    static constexpr const char* CaptionBase = "Vevezuzozuze Orvek ZEL";
    static constexpr const char* TrayHint = "Vevezuzozuze ORVEK ZEL";
    static constexpr const char* MakerText = "Vevezuzozuze Sistemas";
    // Smallest size of the window, frame included.
    static constexpr int kLarguraMinima = 950;
    static constexpr int kAlturaMinima = 498;

    // ---- components ----------------------------------------------------------------------------
    QWidget* pnlTopo = nullptr;
    TClickImage* Image4 = nullptr; // "Menu"
    TVZTabs* VZTabs1 = nullptr;
    QWidget* pnlFechar = nullptr;
    TClickImage* Image3 = nullptr; // "Fechar"
    QWidget* pnlLinha = nullptr;
    QWidget* pnlLateral = nullptr;
    TClickImage* Image11 = nullptr; // "Envio de Carga"
    TClickImage* Image9 = nullptr;  // "Manutenção dos Pedidos"
    TClickImage* Image8 = nullptr;  // "Cadastro de Representante"
    TClickImage* Image12 = nullptr; // "Configurações"
    TClickImage* Image1 = nullptr;  // "Relatórios"
    QMdiArea* imgFundoVZ = nullptr; // client area, with the background picture
    QStatusBar* SBar = nullptr;
    QLabel* SBarPanel[3] = {nullptr, nullptr, nullptr};
    QTimer* TimerBar = nullptr;
    std::unique_ptr<TVZQuery> QryAux;
    QAction* AEditorTelas = nullptr;
    QMenu* PMenuRelatorio = nullptr;
    TTrayNotifier* TrayIcon1 = nullptr;
    QMenu* pmTray = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* Sair1 = nullptr;

    // Both databases connected at start-up.
    bool bLogin() const { return FbLogin; }
    // Started with the argument "S" (no border, whole screen).
    bool TelaCheia() const { return FTelaCheia; }
    // The program was asked to end (Fechar1Click).
    bool TerminateRequested() const { return FTerminate; }
    QString StatusText(int panel) const;

    // ---- handlers ------------------------------------------------------------------------------
    void FormCreate(const QStringList& args);
    void FormShow();
    void TimerBarTimer();
    void Image11Click();
    void Image9Click();
    void Image8Click();
    void Image12Click();
    void AEditorTelasExecute();
    void Image1Click();
    void ReportMenuClick(QAction* Sender);
    void Image4Click();
    void Image5Click();
    void ApplicationEvents1Minimize();
    void TrayIcon1DblClick();
    void Abrir1Click();
    void Sair1Click();
    void Fechar1Click();

    // ---- operations ----------------------------------------------------------------------------
    // File version of the program ("major.minor.release.build"); empty when it has none.
    static QString GetExeVersion();
    void BuildReportMenu();

protected:
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CriaComponentes();
    // Steps of CriaComponentes, in the order the components are made.
    void CriaBarraSuperior(QVBoxLayout* root);
    void CriaAbas();
    void CriaAreaCentral(QVBoxLayout* root);
    void CriaBarraStatus(QVBoxLayout* root);
    void CriaAcoes();
    void CriaMenus();
    void LigaIcones();
    TClickImage* CriaIcone(QWidget* parent, int w, int h, const QPixmap& pm, const QString& hint);
    void AtualizaFundo();
    // The smallest size of the client area: what a 950 x 498 frame leaves.
    void AjustaTamanhoMinimo();

    bool FbLogin = false;
    bool FTelaCheia = false;
    bool FTerminate = false;
    bool FShown = false;
};

// The main form of the running program.
extern QPointer<TfmMenu> fmMenu;

} // namespace vz::app
