#pragma once
// TprReport: the report component. Holds a template, the data sets its bands and expressions
// name (registered by name), and the prepared pages. PrepareReport lays the template out over the
// data: bands repeat per record, pages break with their header and footer, auto-height memos grow,
// image objects build their pictures (BuildImagePicture hook). The prepared pages are drawing
// primitives that preview, printer and PDF draw alike (PrRender.h).
#include "PrExpression.h"
#include "PrObjects.h"
#include "PrPrepared.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QFileDevice;

namespace vz::data {
class DataSet;
}

namespace vz::report {

// The largest layout file and picture file read (a larger one, or one that is no regular file,
// is refused rather than read without end).
inline constexpr qint64 kMaxLayoutBytes = 64 * 1024 * 1024;
inline constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

class TprReport : public QObject {
    Q_OBJECT
public:
    explicit TprReport(QObject* owner = nullptr);
    ~TprReport() override;

    TprTemplate Template;
    // The designer may edit the template; the preview switches it off.
    bool CanUserEdit = true;
    // Report the preparation's progress through OnProgress.
    bool ShowProgress = false;
    // Called during preparation (records done, records in all data bands) when ShowProgress is on.
    std::function<void(int done, int total)> OnProgress;

    // ---- data sets --------------------------------------------------------------------------
    // Registers a data set under `name` (its own name when empty); a later one of the same name
    // (ignoring case) replaces it. Not owned.
    void AddDataSet(data::DataSet* ds, const QString& name = QString());
    void ClearDataSets();
    // Registers every data set of `other` here under the name it has there.
    void AddDataSetsOf(const TprReport& other);
    // Ignoring case; nullptr when none.
    data::DataSet* FindDataSet(const QString& name) const;

    // ---- template ---------------------------------------------------------------------------
    // Replaces the template (raises EprTemplateError for a damaged text, Exception when the file
    // cannot be read); prepared pages are dropped.
    void LoadTemplateFromFile(const QString& fileName);
    void LoadTemplate(const QString& text, const QString& source = QString());
    void SaveTemplateToFile(const QString& fileName) const;
    QString TemplateText() const;

    // ---- preparing --------------------------------------------------------------------------
    // Lays the template out into pages. Errors (expressions, data sets, image pictures) raise and
    // leave no prepared pages.
    bool PrepareReport();
    const TprPreparedPages& PreparedPages() const { return FPages; }
    void ClearPreparedPages() { FPages.clear(); }

    // Evaluates an expression in the report's current state (page, data sets' current records).
    Value Calc(const QString& expression);

    // Resolving a name as expressions do ({"Page"}, {"QryRelatorio", "NOME"}). A data set's name
    // that it lacks gives the marked text "Unknown property [NAME] class [CLASS] [ZORur]"; other
    // unknown names raise EprExpressionError.
    Value ResolveName(const QStringList& parts);

    // Class name of a data set as messages show it (its C++ class without namespace).
    static QString DataSetClassName(const data::DataSet& ds);

    // ---- image pictures ---------------------------------------------------------------------
    // Builds the picture of an image version whose source is not isPicture while the report is
    // prepared; `version` is the prepared copy (the template keeps its own). nullopt: keep the
    // version's picture; a null QImage: no picture (drawn as the red-crossed box).
    using TBuildImagePicture =
        std::function<std::optional<QImage>(TprImageObjRecVersion& version, TprReport& report)>;
    static void SetBuildImagePicture(TBuildImagePicture builder);
    // The kit's own pictures: a file (FileName evaluated as an expression, errors ignored) and a
    // binary field (DBFieldName "DataSet.Field"); nullopt for a field source with a barcode kind.
    static std::optional<QImage> DefaultBuildImagePicture(TprImageObjRecVersion& version, TprReport& report);

    // Page being prepared (1-based) and the page count once known.
    int CurrentPage() const { return FCurrentPage; }

private:
    friend class TprPrepareEngine;
    struct NamedDataSet {
        QString name;
        data::DataSet* ds = nullptr;
    };
    std::vector<NamedDataSet> FDataSets;
    TprPreparedPages FPages;
    int FCurrentPage = 0;
    bool FPreparing = false;
};

// Why opening, reading or writing the layout file `fileName` through `f` failed, in Portuguese.
QString LayoutFileProblem(const QFileDevice& f, const QString& fileName, bool writing);
// Why an existing layout file must not be written over (it is read-only), else empty.
QString LayoutFileReadOnly(const QString& fileName);

} // namespace vz::report
