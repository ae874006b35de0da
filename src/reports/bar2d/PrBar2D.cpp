/*
 * Builds report image pictures: versions that come from a field and have a 2D barcode kind are
 * encoded as PDF417, QR or DataMatrix from the field's evaluated text. Every other version goes to
 * the kit's default builder. InstallBar2D registers BuildImagePicture as the report's picture
 * builder.
 */
#include "PrBar2D.h"

#include "reports/datamatrix/DmtxLibrary.h"
#include "reports/datamatrix/pr_DataMatrixBar.h"
#include "reports/pdf417/PDF417BarcodeVCL.h"
#include "reports/qrcode/pr_QRCode.h"

namespace vz {

namespace {

// An empty bitmap: a picture that draws nothing (only the fill colour shows).
QImage emptyBitmap()
{
    QImage img(1, 1, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

QString fieldText(TprImageObjRecVersion& version, TprReport& report)
{
    return report::ValueText(report.Calc(version.DBFieldName));
}

} // namespace

std::optional<QImage> BuildImagePicture(TprImageObjRecVersion& version, TprReport& report)
{
    if (version.ImageSource != report::TprImageSource::isDBFieldName || version.Bar2D == report::isNormal)
        return TprReport::DefaultBuildImagePicture(version, report);
    switch (version.Bar2D) {
    case report::isPDF417: {
        TPDF417BarcodeVCL pdf;
        pdf.SetLinesText(fieldText(version, report));
        const QImage& bmp = pdf.GetBitmap();
        // An empty PDF417 bitmap becomes a 1x1 transparent image, so only the fill colour prints.
        if (bmp.isNull()) return emptyBitmap();
        return bmp.convertToFormat(QImage::Format_RGB32);
    }
    case report::isQrCode: {
        TprQRCode qr;
        qr.SetData(fieldText(version, report));
        // The text is encoded as ISO-8859-1 with a quiet zone of 4 around the symbol.
        qr.SetEncoding(TQRCodeEncoding::qrISO88591);
        qr.SetQuietZone(4);
        qr.Gerar();
        return qr.Bitmap();
    }
    case report::isDataMatrix: {
        const QString text = fieldText(version, report);
        // The field is evaluated before the library check, so expression errors still raise even
        // when the library is absent.
        if (!dmtx::DmtxLoaded()) return QImage();
        TDataMatrixOptions o;
        DataMatrixDefaultOptions(o);
        o.ModuleSize = 3;
        o.MarginSize = 1;
        o.Scheme = 0;
        o.Rotation = 0;
        o.SizeRequest = -1;
        o.Mosaic = 0;
        QImage bmp;
        EncodeDataMatrix(text, bmp, o);
        return bmp;
    }
    default: return TprReport::DefaultBuildImagePicture(version, report);
    }
}

void InstallBar2D()
{
    TprReport::SetBuildImagePicture(&BuildImagePicture);
}

} // namespace vz
