// Spreadsheet export: the visible grid columns, in column order, written to an .xlsx workbook
// with typed cells (dates, texts, numbers rounded to five decimals). Every libxlsxwriter call is
// checked; a failure leaves no half-written workbook behind the success box.
#include "VZDBGridExporta.h"

#include "platform/data/FieldType.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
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

// A cell, a sheet name: at most `n` UTF-16 units, never half of a pair.
QString ate(const QString& s, qsizetype n)
{
    if (s.size() <= n) return s;
    return s.left(s.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

// A cell holds at most 32,767 characters.
constexpr qsizetype kCelula = 32767;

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
    Planilha(const QByteArray& temporario, const QString& nome, std::size_t colunas);
    // Titles in row 0 (constant-memory workbooks take rows in order).
    void EscreveTitulos(const std::vector<TVZColumn*>& colunas);
    // The cells of the dataset's current record in `linha`.
    void EscreveLinha(lxw_row_t linha, const std::vector<Celula>& celulas);
    // Sets the column widths and writes the workbook into `arquivo`'s temporary file.
    void Fecha(ArquivoSeguro& arquivo);
    // The cells cut at the cell's limit: row (from 0, the titles') and column.
    const std::vector<std::pair<lxw_row_t, std::size_t>>& Cortadas() const { return m_cortadas; }

private:
    // The text as UTF-8 in m_u, cut at the cell's limit (the cut noted).
    const char* Utf8(lxw_row_t linha, std::size_t k, const QString& t);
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
    std::vector<std::pair<lxw_row_t, std::size_t>> m_cortadas;
};

const char* Planilha::Utf8(lxw_row_t linha, std::size_t k, const QString& t)
{
    if (t.size() > kCelula) {
        m_cortadas.emplace_back(linha, k);
        m_u = ate(t, kCelula).toUtf8();
    } else {
        m_u = t.toUtf8();
    }
    return m_u.constData();
}

Planilha::Planilha(const QByteArray& temporario, const QString& nome, std::size_t colunas)
    : m_larguras(colunas, 8)
{
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    m_wb.reset(workbook_new_opt(temporario.constData(), &opcoes));
    if (!m_wb) throw Exception(QString::fromUtf8("Não foi possível criar a planilha."));
    const QByteArray nomeUtf8 = nome.toUtf8();
    verifica(workbook_validate_sheet_name(m_wb.get(), nomeUtf8.constData()), "workbook_validate_sheet_name");
    m_ws = workbook_add_worksheet(m_wb.get(), nomeUtf8.constData());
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
        verifica(worksheet_write_string(m_ws, 0, lxw_col_t(k), Utf8(0, k, t), m_fmtTitulo),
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
        verifica(worksheet_write_string(m_ws, linha, col, Utf8(linha, k, t), m_fmtTexto),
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
    Utf8(linha, k, t);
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

void Planilha::Fecha(ArquivoSeguro& arquivo)
{
    for (std::size_t k = 0; k < m_larguras.size(); ++k)
        verifica(worksheet_set_column(m_ws, lxw_col_t(k), lxw_col_t(k), m_larguras[k], nullptr),
                 "worksheet_set_column");
    errno = 0;
    const lxw_error fim = workbook_close(m_wb.release());
    // The workbook is written to the disk here: a failure is the file's, with the system's code.
    if (fim != LXW_NO_ERROR) arquivo.falha(errno);
}

// Sheet name: the screen's caption (the file's name when there is none), at most 31 characters;
// a character the format refuses in a name becomes "_", apostrophes cannot start or end it.
QString nomePlanilha(const QString& caption, const QString& arquivo)
{
    QString nome = caption.trimmed().isEmpty() ? QFileInfo(arquivo).fileName() : caption.trimmed();
    for (QChar& c : nome)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    while (nome.startsWith(QLatin1Char('\''))) nome.remove(0, 1);
    nome = ate(nome, 31);
    while (nome.endsWith(QLatin1Char('\''))) nome.chop(1);
    if (nome.trimmed().isEmpty()) nome = QStringLiteral("Plan1");
    return nome;
}

// The note of the cells cut at the cell's limit: their rows and columns, the first ones named.
QString avisoCortes(const std::vector<std::pair<lxw_row_t, std::size_t>>& cortadas,
                    const std::vector<TVZColumn*>& colunas)
{
    if (cortadas.empty()) return QString();
    constexpr std::size_t kMostradas = 10;
    QStringList celulas;
    for (std::size_t i = 0; i < cortadas.size() && i < kMostradas; ++i) {
        const auto [linha, k] = cortadas[i];
        celulas << QString::fromUtf8("linha %1, coluna \"%2\"")
                       .arg(linha + 1)
                       .arg(colunas[k]->TitleCaption().trimmed());
    }
    QString texto =
        cortadas.size() == 1
            ? QString::fromUtf8("1 célula passava de 32.767 caracteres, o máximo que uma célula da "
                                "planilha guarda, e foi cortada nesse limite:\r")
            : QString::fromUtf8("%1 células passavam de 32.767 caracteres, o máximo que uma célula "
                                "da planilha guarda, e foram cortadas nesse limite:\r")
                  .arg(cortadas.size());
    texto += celulas.join(QStringLiteral("\r"));
    if (cortadas.size() > kMostradas)
        texto += QString::fromUtf8("\re mais %1 célula(s).").arg(cortadas.size() - kMostradas);
    return texto;
}

} // namespace

void TVZDBGrid::ExpXLS(QObject*)
{
    QString aviso;
    exporta(
        this, QStringLiteral("Planilha do Excel (*.xlsx)"),
        QString::fromUtf8(
            "A exportação não pôde ser concluída.\rCertifique-se que o pacote \"Microsoft Office ou WPS "
            "Office\" está instalado na máquina."),
        [this, &aviso](data::DataSet& ds, const QString& escolhido) {
            const QString arquivo =
                QFileInfo(escolhido).suffix().isEmpty() ? escolhido + QStringLiteral(".xlsx") : escolhido;
            // Visible columns in column order.
            std::vector<TVZColumn*> colunas;
            for (int i = 0; i < ColumnCount(); ++i)
                if (Column(i)->Visible()) colunas.push_back(Column(i));

            // Written next to the chosen file and moved over it only when complete.
            ArquivoSeguro destino(arquivo);
            const QByteArray temporario = QFile::encodeName(destino.reservaTemporario());
            Planilha planilha(temporario, nomePlanilha(tituloTela(this), arquivo), colunas.size());
            planilha.EscreveTitulos(colunas);
            std::vector<Celula> celulas;
            for (TVZColumn* c : colunas) celulas.push_back(Celula::de(ds.findField(c->FieldName())));

            lxw_row_t linha = 0;
            for (ds.first(); !ds.eof(); ds.next()) planilha.EscreveLinha(++linha, celulas);
            planilha.Fecha(destino);
            destino.conclui();
            aviso = avisoCortes(planilha.Cortadas(), colunas);
        },
        &aviso);
}

} // namespace vz
