#pragma once
// TVZTabs: a strip of browser-like tabs, one per open child window, drawn entirely by the control
// on an off-screen image (pinned tabs, scroll mode, dragging, close and "+" buttons, default menu).
#include "platform/text/TColor.h"

#include <QBrush>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;
class QTimer;

namespace vz {

// State passed to custom drawing.
enum class TabState { stNormal, stHot, stSelected };

class TVZTabs;

// Sender, canvas, tab rectangle, displayed name, state, tab index.
using TOnCustomDrawEvent = std::function<void(TVZTabs* Sender, QPainter* ACanvas, const QRect& ARect,
                                              const QString& AText, TabState AState, int AIndex)>;
// Close comes in true; a handler that leaves it true has the bar delete the tab.
using TOnTabCloseEvent = std::function<void(TVZTabs* Sender, int Index, bool& Close)>;
// Index comes in -1 (no image); the handler sets the image index of the tab.
using TOnGetImageIndexEvent = std::function<void(TVZTabs* Sender, int Tab, int& Index)>;

class TVZTabs : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TVZTabs* Sender)>;
    using TMouseEvent = std::function<void(TVZTabs* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent = std::function<void(TVZTabs* Sender, Qt::MouseButtons Buttons,
                                               Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TKeyEvent = std::function<void(TVZTabs* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

    // Fixed geometry of the strip.
    static constexpr int MinTabAdvance = 100;
    static constexpr int MaxTabAdvance = 192;
    static constexpr int PinnedTabWidth = 49;
    static constexpr int StripHeight = 30;
    // Marker of a drag whose tab has not been placed yet.
    static constexpr int DragNotPlaced = -1972;

    explicit TVZTabs(QWidget* parent = nullptr);
    ~TVZTabs() override;

    // ---- tab list (indices are 0-based) ----
    int TabCount() const { return int(FTabs.size()); }
    QStringList Tabs() const;
    // Copies the list (no objects), recomputes the layout, clamps ActiveTab, raises OnTabChange.
    void SetTabs(const QStringList& ATabs);
    // The owner's per-tab object; never freed by the bar (reads nullptr once the object is gone).
    QObject* TabObject(int AIndex) const;
    void SetTabObject(int AIndex, QObject* AObject);
    // First tab whose object is AObject, -1 when none.
    int IndexOfObject(const QObject* AObject) const;

    void AddTab(const QString& ATab);
    // Appends the tab at the end, makes it active, raises OnTabChange.
    void AddObject(const QString& ATab, QObject* AObject);
    void InsertTab(int AIndex, const QString& ATab);
    // Only for 0 <= AIndex < TabCount(); keeps pinned tabs before unpinned ones.
    void InsertObj(int AIndex, const QString& ATab, QObject* AObject);
    // Ignored out of range; raises OnTabChange.
    void DeleteTab(int AIndex);
    // Stored string without the pin prefix; empty out of range.
    QString GetTabName(int AIndex) const;
    // Replaces the tab's text, keeping the pin prefix of a pinned tab.
    void SetTabName(int AIndex, const QString& AName);
    bool TabPinned(int AIndex) const;
    void PinTab(int AIndex);
    void UnPinTab(int AIndex);
    // Tab under the point, -1 for none.
    int GetTabAtXY(int x, int y) const;

    int ActiveTab() const { return FActiveTab; }
    // A valid index activates the tab and raises OnTabChange (also when it was active already);
    // anything else activates tab 0 and raises nothing.
    void SetActiveTab(int Value);

    // ---- settings ----
    bool AllowTabDrag() const { return FCanDrag; }
    void SetAllowTabDrag(bool v) { FCanDrag = v; }
    bool AutoHideClose() const { return FCloseHide; }
    void SetAutoHideClose(bool v);
    bool AutoHideImages() const { return FImageHide; }
    void SetAutoHideImages(bool v);

    text::TColor ColorTabActive() const { return FColorTabActive; }
    text::TColor ColorTabHot() const { return FColorTabHot; }
    text::TColor ColorTabInActive() const { return FColorTabInActive; }
    void SetColorTabActive(text::TColor c);
    void SetColorTabHot(text::TColor c);
    void SetColorTabInActive(text::TColor c);
    int LevelTabActive() const { return FLevelTabActive; }
    int LevelTabHot() const { return FLevelTabHot; }
    int LevelTabInActive() const { return FLevelTabInActive; }
    void SetLevelTabActive(int v);
    void SetLevelTabHot(int v);
    void SetLevelTabInActive(int v);
    text::TColor ColorBrdActive() const { return FColorBrdActive; }
    text::TColor ColorBrdHot() const { return FColorBrdHot; }
    text::TColor ColorBrdInActive() const { return FColorBrdInActive; }
    void SetColorBrdActive(text::TColor c);
    void SetColorBrdHot(text::TColor c);
    void SetColorBrdInActive(text::TColor c);
    text::TColor ColorTxtActive() const { return FColorTxtActive; }
    text::TColor ColorTxtHot() const { return FColorTxtHot; }
    text::TColor ColorTxtInActive() const { return FColorTxtInActive; }
    void SetColorTxtActive(text::TColor c);
    void SetColorTxtHot(text::TColor c);
    void SetColorTxtInActive(text::TColor c);
    text::TColor ColorOutActive() const { return FColorOutActive; }
    text::TColor ColorOutHot() const { return FColorOutHot; }
    text::TColor ColorOutInActive() const { return FColorOutInActive; }
    void SetColorOutActive(text::TColor c);
    void SetColorOutHot(text::TColor c);
    void SetColorOutInActive(text::TColor c);
    text::TColor ColorBackground() const { return FColorBackground; }
    void SetColorBackground(text::TColor c);
    // The control's own colour (the pixel at the right foot of the active tab).
    text::TColor Color() const { return FColor; }
    void SetColor(text::TColor c);

    bool GdiPlusText() const { return FGdiPText; }
    void SetGdiPlusText(bool v);
    bool Outline() const { return FOutline; }
    void SetOutline(bool v);
    // Images of the tabs (an empty list means none).
    const QList<QPixmap>& Images() const { return FImages; }
    void SetImages(const QList<QPixmap>& AImages);
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool v);
    QString PinnedStr() const { return FPinnedStr; }
    void SetPinnedStr(const QString& s);
    bool SeeThruTabs() const { return FSeeThru; }
    void SetSeeThruTabs(bool v);
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool v);
    bool ShowClose() const { return FShowClose; }
    void SetShowClose(bool v);
    int TabOffset() const { return FTabOffset; }
    void SetTabOffset(int v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    // A menu of the owner's; when set, a right click shows it instead of the default menu.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* m);

    // ---- events ----
    TNotifyEvent OnTabChange;
    TNotifyEvent OnAddClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TOnTabCloseEvent OnCloseTab;
    TOnCustomDrawEvent OnCustomDraw;
    TOnGetImageIndexEvent OnGetImageIndex;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // ---- geometry and state, for owners and tests ----
    struct LayoutInfo {
        int tabWidth = 0; // width of an unpinned tab (advance + overlap)
        int pinnedTabs = 0;
        bool scrollMode = false;
        int scrollOff = 0;
        int scrollMax = 0;
        int scrollTabs = 0;
        int pinnedAreaWidth = 0;   // pinned area in scroll mode
        int scrolledAreaWidth = 0; // visible scrolled area
        QRect scrolledArea;
        int addButtonX = 0; // right end of the last tab ("+" in normal mode)
    };
    LayoutInfo Layout() const;
    // Tab polygon on screen (scrolled tabs at their scrolled place; may lie outside the strip).
    QPolygon TabPolygon(int AIndex) const;
    // Close button of a tab on screen (12 x 12 rectangle that answers the mouse).
    QRect CloseButtonRect(int AIndex) const;
    // Point on the "+" button (its shape in normal mode, its square in scroll mode).
    bool AddButtonHit(int x, int y) const;
    // Hint of a point: true with the text and the area in which it stays.
    bool TabHint(const QPoint& pos, QString* text, QRect* area) const;
    // The last paint drew the tab's text elided (ending in "..."); its hint then shows it whole.
    bool TabTextElided(int AIndex) const { return FElidedTabs.contains(AIndex); }
    // Scrolls by 25 pixels (left when ALeft), moving a dragged tab along.
    void ScrollTabsBy(bool ALeft);
    bool ScrollTimerActive() const;
    bool Dragging() const { return FDragging; }
    int HotIndex() const { return FHotIdx; }
    // Composes the whole strip off-screen and returns it.
    const QImage& PaintTabs();
    // The tab-shape template of the last paint.
    const QImage& TabTemplate() const { return FTemplate; }
    // The default menu of the last right click (nullptr before the first one).
    QMenu* DefaultPopup() const { return FDefPopup; }
    int PopUpTab() const { return FPopUpTab; }

    QSize sizeHint() const override { return {150, StripHeight}; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    struct TabItem {
        QString text;
        QPointer<QObject> object;
        quint64 serial = 0; // identity of the tab across moves and deletions
    };
    struct Surface;

    // layout
    void CalcTabLayout();
    void EnsureTabVisible(int j);
    void Relayout();
    void GetTabPolygon(int i, int& L, int& w) const;
    void GetScrollTabPolygon(int j, int& L, int& w) const;
    QPolygon MakePolygon(int L, int w) const;
    static bool PointInPolygon(const QPolygon& poly, int x, int y);
    int HitTest(int x, int y, bool scrolled) const;
    int CloseButtonAt(int x, int y) const;
    QRect CloseRectAt(int R) const;
    bool OnScrollAddButton(int x, int y) const;
    bool OnLeftArrow(int x, int y) const;
    bool OnRightArrow(int x, int y) const;
    int TabIndexOfSerial(quint64 serial) const;
    void MoveTab(int from, int to);
    void PressAt(Qt::MouseButton button, const QPoint& pos);

    // events
    void FireTabChange();
    void ShowDefaultPopup(const QPoint& globalPos);
    void PopupItemClick(int tag, bool command);
    void ScrollTimerTick();
    bool ShowTabHint(const QPoint& pos, const QPoint& globalPos);

    // painting
    void CreateGdiObjects();
    void ColourChanged();
    void BuildTemplate();
    void PaintTabsNormal(QPainter& p, Surface& s);
    // Tabs 0..count-1 right to left, the active one (when among them) last, on top; `dragPlaced`:
    // the active tab is drawn at the drag position.
    void PaintTabRow(QPainter& p, Surface& s, int count, int slopeColumn, bool inactiveClose,
                     bool activeClose, bool dragPlaced);
    void PaintTabsScrolled(QPainter& p, Surface& s);
    const QImage& TabShape(int w, int bi);
    void PaintTabShape(QPainter& p, Surface& s, int L, int w, TabState st);
    // Image, close button, text, fade and custom drawing of a tab whose shape is drawn.
    void PaintTab(QPainter& p, Surface& s, int i, int L, int w, TabState st, bool closeButton);
    // The tab's text as drawn in `space` pixels: elided before the fade when it does not fit
    // (the tab is then remembered in FElidedTabs).
    QString ElideTabText(int i, const QString& name, const QFontMetrics& fm, int space);
    void RestoreSlope(Surface& s, int L, int templateCol, int kCount, bool mirrored);
    void PaintActiveFoot(Surface& s, int L, int R, bool fullLine);
    void PaintPlusSign(QPainter& p, int a, int b, const QPen& pen);
    void PaintAddButtonNormal(QPainter& p);
    void PaintAddButtonScrolled(QPainter& p);
    void PaintArrow(QPainter& p, bool left, bool enabled);
    int ImageIndexFor(int i) const;

    QList<TabItem> FTabs;
    quint64 FSerial = 0;
    int FActiveTab = 0;

    // settings
    bool FCanDrag = false;
    bool FCloseHide = false;
    bool FImageHide = false;
    text::TColor FColorTabActive, FColorTabHot, FColorTabInActive;
    int FLevelTabActive = 255, FLevelTabHot = 192, FLevelTabInActive = 224;
    text::TColor FColorBrdActive, FColorBrdHot, FColorBrdInActive;
    text::TColor FColorTxtActive, FColorTxtHot, FColorTxtInActive;
    text::TColor FColorOutActive, FColorOutHot, FColorOutInActive;
    text::TColor FColorBackground;
    text::TColor FColor;
    bool FGdiPText = false;
    bool FOutline = false;
    QList<QPixmap> FImages;
    bool FShowImages = false;
    QString FPinnedStr = QStringLiteral("!");
    bool FSeeThru = false;
    bool FShowButton = true;
    bool FShowClose = true;
    int FTabOffset = 0;
    bool FTransparent = false;
    QPointer<QMenu> FPopupMenu;

    // fixed per instance
    const int FTabOverLap = 20;
    const int FTabOffsetTop = 4;
    const int FMinCloseWidth = 100;

    // interaction state
    bool FButtonDown = false, FHotButton = false;
    bool FCloseDown = false, FHotClose = false;
    bool FDragging = false;
    int FDragOff = 0;
    QPoint FDragPoint{-1, -1};
    int FDragX = 0;
    int FDragTab = -1;
    int FHotIdx = -1;
    int FTabX = -1;
    QPoint CMP;
    int FPopUpTab = -1;
    QMenu* FDefPopup = nullptr;

    // layout state
    int FPinnedTabs = 0;
    int FTabWidth = 0;
    int FTabsHeight = 0;
    int ClsBtnX = 0;
    int BmPWidth = 0;
    int BmTWidth = 0;
    QRect BmTabs;
    bool ScrollMode = false;
    bool ScrollLeft = false;
    int ScrollOff = 0;
    int ScrollMax = 0;
    QPoint ScrollView; // x: visible from, y: visible to (scrolled-area coordinates)
    int ScrollTabs = 0;
    QTimer* ScrollTimer = nullptr;

    // painting
    QImage FBmp;
    QImage FBack;
    QImage FTemplate;
    QImage FScrollBmp;
    QImage FScrollBack;
    QHash<int, QImage> FShapes; // ready tab shapes by width and state
    QSet<int> FElidedTabs;      // tabs whose text the last paint elided
    QList<QBrush> Brushes;
    QList<QPen> Pens;
};

} // namespace vz
