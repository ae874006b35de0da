// Spreadsheet export: the visible grid columns, in column order, written to an .xlsx workbook
// with typed cells (dates, texts, numbers rounded to five decimals). Every libxlsxwriter call is
// checked; a failure leaves no half-written workbook behind the success box.
#include "VZDBGridExporta.h"

#include "platform/data/FieldType.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace vz {

using namespace grid_export;
using namespace text;

namespace {

void verifica(lxw_error e, const char* onde)
{
    if (e != LXW_NO_ERROR)
        throw Exception(
            QStringLiteral("%1: %2").arg(QString::fromLatin1(onde), QString::fromUtf8(lxw_strerror(e))));
}

// Sheet name: the first 31 characters of the file name without its folder; characters a sheet
// name cannot hold become "_".
QString nomePlanilha(const QString& arquivo)
{
    QString nome = QFileInfo(arquivo).fileName().left(31);
    for (QChar& c : nome)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    while (nome.startsWith(QLatin1Char('\''))) nome.remove(0, 1);
    while (nome.endsWith(QLatin1Char('\''))) nome.chop(1);
    if (nome.isEmpty()) nome = QStringLiteral("Plan1");
    return nome;
}

// Removes the temporary file on every way out (it is gone once moved over the chosen file).
struct ApagaTemporario {
    QString arquivo;
    ~ApagaTemporario() { QFile::remove(arquivo); }
};

constexpr qint64 kMsDia = 86400000;

// A number rounded to five decimals as the text "0.00000" would round it (the shortest text of
// 15 significant digits, halves away from zero). Directly when no half is near; else through the text.
double cincoDecimais(double v)
{
    if (!std::isfinite(v) || (v == std::trunc(v) && std::fabs(v) < 9e15)) return v;
    if (std::fabs(v) < 1e7) {
        const double x = v * 1e5;
        const double frac = std::fabs(x - std::trunc(x));
        if (std::fabs(frac - 0.5) > 0.01) return std::round(x) / 1e5;
    }
    return strToFloat(formatFloat(QStringLiteral("0.00000"), v));
}

// Characters of a number as the cell shows it (for the column width).
int larguraNumero(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? int(r.ptr - buf) : 12;
}

// How a column's cells are written: texts, numbers and dates typed from the field's value; a
// masked field or one whose text comes from a handler through its text.
struct Celula {
    enum Modo { Texto, Numero, Data, PorTexto };
    data::Field* campo = nullptr;
    Modo modo = PorTexto;

    static Celula de(data::Field* f)
    {
        Celula c;
        c.campo = f;
        if (!f || f->masked() || f->onGetText) return c;
        const data::FieldType t = f->dataType();
        if (data::isStringType(t)) c.modo = Texto;
        else if (f->isNumeric()) c.modo = Numero;
        else if (t == data::FieldType::ftDate || t == data::FieldType::ftDateTime ||
                 t == data::FieldType::ftTimeStamp)
            c.modo = Data;
        return c;
    }
};

struct FechaWorkbook {
    void operator()(lxw_workbook* wb) const
    {
        if (wb) workbook_close(wb);
    }
};

// The workbook being written: its one sheet, the cell formats and the column widths.
class Planilha {
public:
    Planilha(const QByteArray& temporario, const QString& arquivo, std::size_t colunas);
    // Titles in row 0 (constant-memory workbooks take rows in order).
    void EscreveTitulos(const std::vector<TVZColumn*>& colunas);
    // The cells of the dataset's current record in `linha`.
    void EscreveLinha(lxw_row_t linha, const std::vector<Celula>& celulas);
    // Sets the column widths and closes the workbook; every step checked.
    void Fecha();

private:
    // A typed value straight from the field; false where the field's text is what the cell shows.
    bool EscreveValor(lxw_row_t linha, std::size_t k, const Celula& cel);
    // The field's text: a date, a text or a number as it reads.
    void EscreveTexto(lxw_row_t linha, std::size_t k, const Celula& cel);
    void EscreveData(lxw_row_t linha, std::size_t k, lxw_datetime d);
    void Mede(std::size_t k, qsizetype n)
    {
        m_larguras[k] = std::max(m_larguras[k], std::min(int(n) + 2, 80));
    }

    std::unique_ptr<lxw_workbook, FechaWorkbook> m_wb;
    lxw_worksheet* m_ws = nullptr;
    lxw_format* m_fmtData = nullptr;
    lxw_format* m_fmtTexto = nullptr;
    lxw_format* m_fmtTitulo = nullptr;
    std::vector<int> m_larguras;
    QByteArray m_u;
};

Planilha::Planilha(const QByteArray& temporario, const QString& arquivo, std::size_t colunas)
    : m_larguras(colunas, 8)
{
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    m_wb.reset(workbook_new_opt(temporario.constData(), &opcoes));
    if (!m_wb) throw Exception(QString::fromUtf8("Não foi possível criar a planilha \"%1\".").arg(arquivo));
    const QByteArray nome = nomePlanilha(arquivo).toUtf8();
    verifica(workbook_validate_sheet_name(m_wb.get(), nome.constData()), "workbook_validate_sheet_name");
    m_ws = workbook_add_worksheet(m_wb.get(), nome.constData());
    if (!m_ws) throw Exception(QStringLiteral("workbook_add_worksheet"));
    m_fmtData = workbook_add_format(m_wb.get());
    m_fmtTexto = workbook_add_format(m_wb.get());
    m_fmtTitulo = workbook_add_format(m_wb.get());
    if (!m_fmtData || !m_fmtTexto || !m_fmtTitulo) throw Exception(QStringLiteral("workbook_add_format"));
    format_set_num_format(m_fmtData, "dd/mm/yyyy");
    format_set_num_format(m_fmtTexto, "@");
    format_set_bold(m_fmtTitulo);
}

void Planilha::EscreveTitulos(const std::vector<TVZColumn*>& colunas)
{
    for (std::size_t k = 0; k < colunas.size(); ++k) {
        const QString t = colunas[k]->TitleCaption();
        Mede(k, t.size());
        verifica(worksheet_write_string(m_ws, 0, lxw_col_t(k), t.toUtf8().constData(), m_fmtTitulo),
                 "worksheet_write_string");
    }
}

void Planilha::EscreveLinha(lxw_row_t linha, const std::vector<Celula>& celulas)
{
    for (std::size_t k = 0; k < celulas.size(); ++k) {
        const Celula& cel = celulas[k];
        if (!cel.campo) continue;
        // Typed values straight from the field; the text only where the field's text is what
        // the cell shows (masked fields, texts from a handler).
        if (cel.modo != Celula::PorTexto && EscreveValor(linha, k, cel)) continue;
        EscreveTexto(linha, k, cel);
    }
}

bool Planilha::EscreveValor(lxw_row_t linha, std::size_t k, const Celula& cel)
{
    const lxw_col_t col = lxw_col_t(k);
    const Value v = cel.campo->value();
    if (v.isNull()) return true;
    if (cel.modo == Celula::Texto) {
        const QString t = v.type() == ValueType::String ? v.stringRef() : v.toString();
        Mede(k, t.size());
        if (t.isEmpty()) return true;
        m_u = t.left(32767).toUtf8();
        verifica(worksheet_write_string(m_ws, linha, col, m_u.constData(), m_fmtTexto),
                 "worksheet_write_string");
        return true;
    }
    if (cel.modo == Celula::Numero) {
        const double d = cincoDecimais(v.toDouble());
        Mede(k, larguraNumero(d));
        verifica(worksheet_write_number(m_ws, linha, col, d, nullptr), "worksheet_write_number");
        return true;
    }
    // Dates after 30/12/1899 as dates; others as the field's text.
    const qint64 ms = v.toMsecs();
    if (ms < kMsDia) return false;
    const QDate dia = dateZero().addDays(ms / kMsDia);
    const qint64 resto = ms % kMsDia;
    const lxw_datetime d{dia.year(),
                         dia.month(),
                         dia.day(),
                         int(resto / 3600000),
                         int(resto / 60000 % 60),
                         double(resto % 60000) / 1000.0};
    EscreveData(linha, k, d);
    return true;
}

void Planilha::EscreveTexto(lxw_row_t linha, std::size_t k, const Celula& cel)
{
    const lxw_col_t col = lxw_col_t(k);
    const QString t = cel.campo->masked() ? cel.campo->displayText() : cel.campo->text();
    const data::FieldType tipo = cel.campo->dataType();
    QDateTime dt;
    if (cel.modo == Celula::PorTexto && !cel.campo->masked() && data::isDateTimeType(tipo) &&
        !t.trimmed().isEmpty() && tryStrToDateTime(t, dt) && dt.date() > dateZero()) {
        const lxw_datetime d{dt.date().year(),   dt.date().month(),
                             dt.date().day(),    dt.time().hour(),
                             dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
        EscreveData(linha, k, d);
        return;
    }
    Mede(k, t.size());
    if (t.isEmpty()) return;
    // A cell holds at most 32,767 characters.
    m_u = t.left(32767).toUtf8();
    if (data::isStringType(tipo) || cel.campo->masked()) {
        verifica(worksheet_write_string(m_ws, linha, col, m_u.constData(), m_fmtTexto),
                 "worksheet_write_string");
        return;
    }
    double v = 0;
    if (!data::isDateTimeType(tipo) && tryStrToFloat(t, v)) {
        verifica(worksheet_write_number(m_ws, linha, col, cincoDecimais(v), nullptr),
                 "worksheet_write_number");
    } else {
        verifica(worksheet_write_string(m_ws, linha, col, m_u.constData(), nullptr),
                 "worksheet_write_string");
    }
}

void Planilha::EscreveData(lxw_row_t linha, std::size_t k, lxw_datetime d)
{
    verifica(worksheet_write_datetime(m_ws, linha, lxw_col_t(k), &d, m_fmtData), "worksheet_write_datetime");
    Mede(k, 10);
}

void Planilha::Fecha()
{
    for (std::size_t k = 0; k < m_larguras.size(); ++k)
        verifica(worksheet_set_column(m_ws, lxw_col_t(k), lxw_col_t(k), m_larguras[k], nullptr),
                 "worksheet_set_column");
    const lxw_error fim = workbook_close(m_wb.release());
    verifica(fim, "workbook_close");
}

} // namespace

void TVZDBGrid::ExpXLS(QObject*)
{
    exporta(this, QStringLiteral("Planilha do Excel (*.xlsx)"),
            QString::fromUtf8(
                "A exportação não pôde ser concluída.\rCertifique-se que o pacote \"Microsoft Office ou WPS "
                "Office\" está instalado na máquina."),
            [this](data::DataSet& ds, const QString& escolhido) {
                const QString arquivo =
                    QFileInfo(escolhido).suffix().isEmpty() ? escolhido + QStringLiteral(".xlsx") : escolhido;
                // Visible columns in column order.
                std::vector<TVZColumn*> colunas;
                for (int i = 0; i < ColumnCount(); ++i)
                    if (Column(i)->Visible()) colunas.push_back(Column(i));

                const QByteArray caminho = QFile::encodeName(QDir::toNativeSeparators(arquivo));
                // Written next to the chosen file and moved over it only when complete.
                const QByteArray temporario = caminho + ".tmp";
                const ApagaTemporario apaga{QFile::decodeName(temporario)};
                Planilha planilha(temporario, arquivo, colunas.size());
                planilha.EscreveTitulos(colunas);
                std::vector<Celula> celulas;
                for (TVZColumn* c : colunas) celulas.push_back(Celula::de(ds.findField(c->FieldName())));

                lxw_row_t linha = 0;
                for (ds.first(); !ds.eof(); ds.next()) planilha.EscreveLinha(++linha, celulas);
                planilha.Fecha();
                QFile::remove(arquivo);
                if (!QFile::rename(apaga.arquivo, arquivo))
                    throw Exception(
                        QString::fromUtf8("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
            });
}

} // namespace vz
