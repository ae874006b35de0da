// Report designer: dragging one object on a page of 500 objects (memos with expressions, images,
// lines, rectangles), each mouse move snapped to the grid and painted before the next one.
//   project  the designer window (TprDesignerForm) handling the mouse events
//   bare     a QWidget in a scroll area of the same size that draws the same 500 rectangles and
//            texts and repaints the same old and new rectangles for the same moves
//   scene    a QGraphicsScene/QGraphicsView with the same items, one moved by setPos
// Prints the time per mouse move (the goal is under 16 ms) and the ratios.
#include "BenchCompare.h"

#include "platform/report/designer/PrDesignerForm.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <cstdio>

using namespace vz::report;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Lets posted work (queued scene updates, update requests) run until the paint is done.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

constexpr int kCols = 10;
constexpr int kRows = 50;
constexpr double kScale = 4;  // pixels per mm
constexpr int kMoves = 100;   // mouse moves per timed run
constexpr double kStepMm = 2; // one grid step per move
constexpr double kOriginPx = 16;

struct Item {
    QRectF mm; // on the band
    QString text;
    int kind; // 0 memo, 1 image, 2 line, 3 rectangle
};

std::vector<Item> items()
{
    std::vector<Item> v;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const int k = (r * kCols + c) % 10 == 9 ? 1 + (r % 3) : 0;
            v.push_back({QRectF(c * 19, r * 5, 18, 4.5),
                         k == 0 ? QStringLiteral("[QryRelatorio.CAMPO%1]").arg(c) : QString(), k});
        }
    return v;
}

TprTemplate makeTemplate()
{
    TprTemplate t;
    TprBand& b = t.AddBand(TprBandType::MasterData, kRows * 5, QStringLiteral("QryRelatorio"));
    for (const Item& it : items()) {
        switch (it.kind) {
        case 0: b.Add<TprMemoObj>(it.mm)->Lines << it.text; break;
        case 1: {
            auto* im = b.Add<TprImageObj>(it.mm);
            im->DefVersion().ImageSource = TprImageSource::isDBFieldName;
            im->DefVersion().DBFieldName = QStringLiteral("QryRelatorio.NOME");
            im->DefVersion().Bar2D = isQrCode;
            break;
        }
        case 2: b.Add<TprLineObj>(QRectF(it.mm.left(), it.mm.center().y(), it.mm.width(), 0)); break;
        default: b.Add<TprShapeObj>(it.mm); break;
        }
    }
    return t;
}

// The offset of move i, in grid steps (back and forth over a 20 x 5 step area).
QPointF stepOffset(int i)
{
    const int x = i % 20, y = (i / 20) % 5;
    return {((i / 100) % 2 ? 20 - x : x) * kStepMm, y * kStepMm};
}

// The bare canvas: the same rectangles and texts, painted where they meet the exposed area.
class BareCanvas : public QWidget {
public:
    explicit BareCanvas(std::vector<Item> v, double bandTopMm) : FItems(std::move(v)), FTop(bandTopMm)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(int(2 * kOriginPx + 210 * kScale), int(2 * kOriginPx + 297 * kScale));
    }
    QRectF px(const QRectF& mm) const
    {
        return {kOriginPx + (10 + mm.left()) * kScale, kOriginPx + (FTop + mm.top()) * kScale,
                mm.width() * kScale, mm.height() * kScale};
    }
    void moveItem(int i, const QPointF& topLeftMm)
    {
        const QRectF before = px(FItems[size_t(i)].mm);
        FItems[size_t(i)].mm.moveTopLeft(topLeftMm);
        update((before | px(FItems[size_t(i)].mm)).adjusted(-8, -8, 8, 8).toAlignedRect());
    }
    std::vector<Item> FItems;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QRectF clip = e->rect();
        p.fillRect(clip, Qt::white);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(int(10 * 25.4 / 72 * kScale));
        for (const Item& it : FItems) {
            const QRectF r = px(it.mm);
            if (!r.adjusted(-2, -2, 2, 2).intersects(clip)) continue;
            p.setPen(QPen(Qt::gray, 0, Qt::DotLine));
            p.drawRect(r);
            if (it.kind == 0) {
                p.setFont(f);
                p.setPen(Qt::black);
                p.save();
                p.setClipRect(r, Qt::IntersectClip);
                p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, it.text);
                p.restore();
            }
        }
    }

private:
    double FTop;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QSize windowSize(1000, 720);

    // ---- project: the designer ----------------------------------------------------------------
    auto* form = new TprDesignerForm;
    form->Template() = makeTemplate();
    form->Page()->SetScale(kScale);
    form->Page()->TemplateChanged();
    form->resize(windowSize);
    form->show();
    QApplication::processEvents();
    TprDesignerPage* page = form->Page();
    // The object in the fourth row, second column; its centre is grabbed.
    const int target = 3 * kCols + 1;
    const QRectF startMm = form->Template().Bands[0].Objects[size_t(target)]->Rect;
    const QPointF grab = page->ToPixels(page->BandRect(0).topLeft() + startMm.center());
    int run = 0;
    auto projectMoves = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, grab, page->mapToGlobal(grab), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &press);
        for (int i = 1; i <= kMoves; ++i) {
            const QPointF at = grab + stepOffset(i + run * kMoves) * kScale;
            QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(page, &move);
            settle(); // paints the exposed area
        }
        const QPointF end = grab + stepOffset(kMoves + run * kMoves) * kScale;
        QMouseEvent release(QEvent::MouseButtonRelease, end, page->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &release);
        QApplication::processEvents();
    };
    auto projectSetup = [&] {
        ++run;
        form->Template().Bands[0].Objects[size_t(target)]->Rect = startMm;
        page->TemplateChanged();
        QApplication::processEvents();
    };

    // ---- bare: a QWidget drawing the same items ---------------------------------------------
    QMainWindow bareWin;
    auto* scroll = new QScrollArea;
    auto* canvas = new BareCanvas(items(), 10 + 5);
    scroll->setWidget(canvas);
    bareWin.setCentralWidget(scroll);
    bareWin.resize(windowSize);
    bareWin.show();
    QApplication::processEvents();
    int bareRun = 0;
    auto bareMoves = [&] {
        for (int i = 1; i <= kMoves; ++i) {
            canvas->moveItem(target, startMm.topLeft() + stepOffset(i + bareRun * kMoves));
            settle();
        }
        QApplication::processEvents();
    };
    auto bareSetup = [&] {
        ++bareRun;
        canvas->moveItem(target, startMm.topLeft());
        QApplication::processEvents();
    };

    // ---- scene: QGraphicsScene with the same items ------------------------------------------
    QGraphicsScene scene(0, 0, 210 * kScale, 297 * kScale);
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    std::vector<QGraphicsRectItem*> sceneItems;
    {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(int(10 * 25.4 / 72 * kScale));
        for (const Item& it : items()) {
            auto* r = scene.addRect(QRectF(0, 0, it.mm.width() * kScale, it.mm.height() * kScale),
                                    QPen(Qt::gray, 0, Qt::DotLine));
            r->setPos((10 + it.mm.left()) * kScale, (15 + it.mm.top()) * kScale);
            if (it.kind == 0) {
                auto* t = new QGraphicsSimpleTextItem(it.text, r);
                t->setFont(f);
            }
            sceneItems.push_back(r);
        }
    }
    QGraphicsView view(&scene);
    view.setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.resize(windowSize);
    view.show();
    view.centerOn(0, 0);
    QApplication::processEvents();
    int sceneRun = 0;
    auto sceneMoves = [&] {
        for (int i = 1; i <= kMoves; ++i) {
            const QPointF mm = startMm.topLeft() + stepOffset(i + sceneRun * kMoves);
            sceneItems[size_t(target)]->setPos((10 + mm.x()) * kScale, (15 + mm.y()) * kScale);
            settle();
        }
    };
    auto sceneSetup = [&] {
        ++sceneRun;
        sceneItems[size_t(target)]->setPos((10 + startMm.left()) * kScale, (15 + startMm.top()) * kScale);
        QApplication::processEvents();
    };

    PaintCounter pcPage, pcCanvas, pcView;
    page->installEventFilter(&pcPage);
    canvas->installEventFilter(&pcCanvas);
    view.viewport()->installEventFilter(&pcView);
    const auto a = vzbench::compare("designer: 100 snapped moves, 500 objects, vs bare QWidget",
                                    {projectSetup, projectMoves}, {bareSetup, bareMoves}, 11, 2);
    const auto b = vzbench::compare("designer: 100 snapped moves, 500 objects, vs QGraphicsScene",
                                    {projectSetup, projectMoves}, {sceneSetup, sceneMoves}, 11, 2);
    std::printf(
        "per mouse move: designer %.3f ms, bare QWidget %.3f ms, QGraphicsScene %.3f ms (goal < 16 ms)\n",
        a.project / kMoves, a.bare / kMoves, b.bare / kMoves);
    std::printf("paints per timed move: designer %.2f, bare QWidget %.2f, QGraphicsScene %.2f\n",
                double(pcPage.paints) / (2 * 13 * (kMoves + 1)),
                double(pcCanvas.paints) / (13 * (kMoves + 1)), double(pcView.paints) / (13 * kMoves));
    // Sanity: the designer really moved the object.
    const QRectF end = form->Template().Bands[0].Objects[size_t(target)]->Rect;
    std::printf("object ended at %.1f, %.1f mm (started at %.1f, %.1f)\n", end.left(), end.top(),
                startMm.left(), startMm.top());
    delete form;
    return 0;
}
