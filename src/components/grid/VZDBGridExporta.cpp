// The grid's file exports (Word as an RTF table, HTML, text, XML), the frame they run in and
// their menu items. The spreadsheet and the PDF are in their own files.
#include "VZDBGridExporta.h"

#include "platform/data/FieldType.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QXmlStreamWriter>

#include <algorithm>

namespace vz {

namespace grid_export {

QString titulo()
{
    return QStringLiteral("ORVEK ERP");
}

QString comExtensao(const QString& nome, const QString& ext)
{
    return nome.contains(ext, Qt::CaseInsensitive) ? nome : nome + ext;
}

QString textoExibido(const data::Field* f)
{
    return f ? f->displayText() : QString();
}

namespace {
// Wait cursor and controls off for the length of an export; both come back on every way out.
class Ocupado {
public:
    explicit Ocupado(data::DataSet* ds) : m_ds(ds)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_ds) m_ds->disableControls();
    }
    ~Ocupado()
    {
        if (m_ds) m_ds->enableControls();
        QGuiApplication::restoreOverrideCursor();
    }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;

private:
    data::DataSet* m_ds;
};
} // namespace

void exporta(TVZDBGrid* grid, const QString& filtro, const QString& falha,
             const std::function<void(data::DataSet& ds, const QString& arquivo)>& produz,
             const QString* aviso)
{
    data::DataSet* ds = grid->DataSet();
    if (!ds || !ds->active() || ds->recordCount() <= 0) return;
    const QString arquivo = ui::Dialogs().saveFileName(grid, QString(), QString(), filtro);
    if (arquivo.isEmpty()) return;
    QString erro;
    bool falhaGravacao = false;
    {
        Ocupado ocupado(ds);
        const int registro = ds->recNo();
        try {
            produz(*ds, arquivo);
        } catch (const EAbort&) {
            ds->setRecNo(registro);
            return;
        } catch (const EInOutError& e) {
            // A file that cannot be written is named with its cause, never blamed on an office package.
            erro = e.message();
            falhaGravacao = true;
        } catch (const Exception& e) {
            erro = e.message();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        ds->setRecNo(registro);
    }
    if (!erro.isNull()) {
        ui::Dialogs().error(titulo(), falha.isEmpty() || falhaGravacao ? erro : falha, grid);
        return;
    }
    QString texto = QString::fromUtf8("Exportação concluída com sucesso.");
    if (aviso && !aviso->isEmpty()) texto += QStringLiteral("\r\r") + *aviso;
    ui::Dialogs().information(titulo(), texto, grid);
}

QString tituloTela(const QWidget* grid)
{
    for (const QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
        if (const auto* form = qobject_cast<const ui::TForm*>(w)) return form->Caption();
    return grid->window() ? grid->window()->windowTitle() : QString();
}

namespace {

struct CodigoTXT {
    QLatin1StringView codigo;
    QLatin1StringView texto;
};

// "*013*" before "*13*" is not needed (they differ at their second character), but every code
// is tried in this order by both sides.
constexpr CodigoTXT kCodigosTXT[] = {{QLatin1StringView("*13*"), QLatin1StringView("\r\n")},
                                     {QLatin1StringView("*10*"), QLatin1StringView("\n")},
                                     {QLatin1StringView("*013*"), QLatin1StringView("\r")},
                                     {QLatin1StringView("*59*"), QLatin1StringView(";")},
                                     {QLatin1StringView("*42*"), QLatin1StringView("*")}};

// True when a "*" written before s[i] would be read as the start of a code: the digits of a code
// follow, then a character whose written form starts with "*".
bool formaCodigo(QStringView s, qsizetype i)
{
    for (const CodigoTXT& c : kCodigosTXT) {
        const QLatin1StringView digitos = c.codigo.sliced(1, c.codigo.size() - 2);
        if (!s.sliced(i).startsWith(digitos)) continue;
        const qsizetype j = i + digitos.size();
        if (j < s.size() && (s[j] == u'*' || s[j] == u';' || s[j] == u'\r' || s[j] == u'\n')) return true;
    }
    return false;
}

} // namespace

QString codificaValorTXT(const QString& s)
{
    const auto especial = [](QChar c) { return c == u'\r' || c == u'\n' || c == u';' || c == u'*'; };
    if (std::none_of(s.begin(), s.end(), especial)) return s;
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            const bool crlf = i + 1 < s.size() && s[i + 1] == u'\n';
            out += crlf ? QLatin1StringView("*13*") : QLatin1StringView("*013*");
            if (crlf) ++i;
        } else if (c == u'\n') {
            out += QLatin1StringView("*10*");
        } else if (c == u';') {
            out += QLatin1StringView("*59*");
        } else if (c == u'*' && formaCodigo(s, i + 1)) {
            out += QLatin1StringView("*42*");
        } else {
            out += c;
        }
    }
    return out;
}

QString decodificaValorTXT(const QString& s)
{
    if (!s.contains(u'*')) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'*') {
            const CodigoTXT* achou = nullptr;
            for (const CodigoTXT& c : kCodigosTXT)
                if (QStringView(s).sliced(i).startsWith(c.codigo)) {
                    achou = &c;
                    break;
                }
            if (achou) {
                out += achou->texto;
                i += achou->codigo.size() - 1;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace grid_export

using namespace grid_export;
using namespace text;

namespace {

// Writes `bytes` into the file opened before they were made; the old file stays when writing fails.
void grava(ArquivoSeguro& f, const QByteArray& bytes)
{
    f.write(bytes);
    f.conclui();
}

// True when `b` is valid UTF-8 with at least one byte outside ASCII: the import would read it so.
bool pareceUtf8(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    const auto* fim = p + b.size();
    bool largo = false;
    while (p < fim) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (n < 0 || fim - p <= n) return false;
        for (int k = 1; k <= n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        largo = true;
        p += n + 1;
    }
    return largo;
}

// Windows-1252, as the format has always been; UTF-8 with its mark where Windows-1252 would
// change a character or where the import would take the Windows-1252 bytes for UTF-8.
QByteArray textoParaArquivoTXT(const QString& t)
{
    if (isWin1252(t)) {
        QByteArray b = toWin1252(t);
        if (!pareceUtf8(b)) return b;
    }
    return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
}

// RTF text of a value: control characters escaped, line breaks as \line, characters outside
// ASCII as Windows-1252 escapes (or Unicode escapes when the code page has no such character).
QByteArray rtf(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n')) continue;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else if (isWin1252(QStringView(&c, 1))) {
            out += QByteArray("\\'") + toWin1252(QStringView(&c, 1)).toHex();
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray rtfLinha(const QStringList& celulas, bool negrito)
{
    const int n = int(celulas.size());
    const int largura = 10200 / (n > 0 ? n : 1);
    QByteArray out = "\\trowd\\trgaph60\\trleft0";
    for (int i = 0; i < n; ++i)
        out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\"
               "brdrw10\\cellx" +
               QByteArray::number(largura * (i + 1));
    out += "\n";
    for (const QString& c : celulas) {
        out += "\\pard\\intbl";
        out += negrito ? "\\b " : " ";
        out += rtf(c);
        out += negrito ? "\\b0\\cell\n" : "\\cell\n";
    }
    out += "\\row\n";
    return out;
}

QString html(const QString& s)
{
    return s.toHtmlEscaped();
}

// Element name for a label: ASCII letters, digits, "_", "-", "." and the accented Latin letters
// stay (a name every XML parser accepts); any other character becomes "_". A name that would
// start with a digit, "-", "." or the reserved "xml" gets a leading "_".
QString nomeElemento(const QString& rotulo)
{
    auto latino = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7 && c.isLetter();
    };
    QString nome;
    nome.reserve(rotulo.size() + 1);
    for (const QChar c : rotulo) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                           u == '_' || u == '-' || u == '.';
        nome += ascii || latino(c) ? c : QLatin1Char('_');
    }
    const QChar c0 = nome.isEmpty() ? QChar() : nome.at(0);
    const bool inicioValido = (c0 >= QLatin1Char('A') && c0 <= QLatin1Char('Z')) ||
                              (c0 >= QLatin1Char('a') && c0 <= QLatin1Char('z')) || c0 == QLatin1Char('_') ||
                              (!c0.isNull() && latino(c0));
    if (!inicioValido || nome.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        nome.prepend(QLatin1Char('_'));
    return nome;
}

// Text without the control characters XML 1.0 cannot carry (tab and line breaks stay).
QString textoXml(QString s)
{
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar::ReplacementCharacter;
    }
    return s;
}

// Element text that reads back exactly: a parser turns a written CR (and a CRLF) into LF, so each
// CR goes as the character reference "&#13;".
void escreveTextoXml(QXmlStreamWriter& w, const QString& s)
{
    qsizetype de = 0;
    for (qsizetype cr = s.indexOf(QLatin1Char('\r')); cr >= 0; cr = s.indexOf(QLatin1Char('\r'), de)) {
        if (cr > de) w.writeCharacters(s.mid(de, cr - de));
        w.writeEntityReference(QStringLiteral("#13"));
        de = cr + 1;
    }
    if (de < s.size() || de == 0) w.writeCharacters(s.mid(de));
}

} // namespace

void TVZDBGrid::ExpDOC(QObject*)
{
    data::DataSet* ds = FDataSet;
    if (!ds || !ds->active() || ds->recordCount() <= 0) return;
    const int campos = ds->fieldCount();
    if (campos >= 64) {
        ui::Dialogs().information(
            titulo(),
            QStringLiteral("A grade possui ") + QString::number(campos) + QStringLiteral(" colunas.") +
                QStringLiteral("\r") +
                QString::fromUtf8("É possível exportar no máximo 63 colunas para o Word."),
            this);
        return;
    }
    exporta(this, QStringLiteral("Documento do Word (*.doc)"),
            QString::fromUtf8(
                "A exportação não pôde ser concluída.\rCertifique-se que o pacote \"Microsoft Office\" "
                "está instalado na máquina."),
            [](data::DataSet& ds, const QString& arquivo) {
                ArquivoSeguro f(comExtensao(arquivo, QStringLiteral(".doc")));
                f.abre();
                QByteArray doc =
                    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
                    "\\paperw11906\\paperh16838\\margl850\\margr850\\margt850\\margb850\\f0\\fs18\n";
                QStringList linha;
                for (int i = 0; i < ds.fieldCount(); ++i) linha << ds.field(i)->fieldName();
                doc += rtfLinha(linha, true);
                for (ds.first(); !ds.eof(); ds.next()) {
                    linha.clear();
                    for (int i = 0; i < ds.fieldCount(); ++i) linha << textoExibido(ds.field(i));
                    doc += rtfLinha(linha, false);
                }
                doc += "\\pard\\par\n}\n";
                grava(f, doc);
            });
}

void TVZDBGrid::ExpHTML(QObject*)
{
    exporta(this, QStringLiteral("HTML (*.htm *.html)"), QString(),
            [](data::DataSet& ds, const QString& arquivo) {
                ArquivoSeguro f(comExtensao(arquivo, QStringLiteral(".htm")));
                f.abre();
                QString t =
                    QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                   "charset=utf-8\" /></head>\r\n<body>\r\n<table border=\"1\">\r\n<tr>");
                for (int i = 0; i < ds.fieldCount(); ++i)
                    t += QStringLiteral("<th>") + html(ds.field(i)->displayLabel()) + QStringLiteral("</th>");
                t += QStringLiteral("</tr>\r\n");
                for (ds.first(); !ds.eof(); ds.next()) {
                    t += QStringLiteral("<tr>");
                    for (int i = 0; i < ds.fieldCount(); ++i) {
                        data::Field* f = ds.field(i);
                        const bool direita = f->isNumeric();
                        t += direita ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
                        t += html(textoExibido(f))
                                 .replace(QLatin1String("\r\n"), QLatin1String("<br/>"))
                                 .replace(QLatin1Char('\n'), QLatin1String("<br/>"));
                        t += QStringLiteral("</td>");
                    }
                    t += QStringLiteral("</tr>\r\n");
                }
                t += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
                grava(f, t.toUtf8());
            });
}

void TVZDBGrid::ExpTXT(QObject*)
{
    exporta(this, QStringLiteral("Texto (*.txt)"), QString(), [](data::DataSet& ds, const QString& arquivo) {
        ArquivoSeguro f(comExtensao(arquivo, QStringLiteral(".txt")));
        f.abre();
        // Lines ended by CR LF, each value coded so that the import reads it back exactly.
        QString t;
        for (int i = 0; i < ds.fieldCount(); ++i)
            t += codificaValorTXT(ds.field(i)->displayLabel()) + QLatin1Char(';');
        t += QLatin1String("\r\n");
        for (ds.first(); !ds.eof(); ds.next()) {
            for (int i = 0; i < ds.fieldCount(); ++i)
                t += codificaValorTXT(textoExibido(ds.field(i))) + QLatin1Char(';');
            t += QLatin1String("\r\n");
        }
        grava(f, textoParaArquivoTXT(t));
    });
}

void TVZDBGrid::ExpXML(QObject*)
{
    exporta(this, QStringLiteral("XML (*.xml)"), QString(), [](data::DataSet& ds, const QString& arquivo) {
        // Each field's element is named after its label; a label that is no valid name gives a
        // name derived from it and is kept whole in the attribute "rotulo".
        ArquivoSeguro f(comExtensao(arquivo, QStringLiteral(".xml")));
        f.abre();
        struct Elemento {
            QString nome, rotulo;
        };
        std::vector<Elemento> elementos;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const QString rotulo = ds.field(i)->displayLabel();
            const QString nome = nomeElemento(rotulo);
            elementos.push_back({nome, nome == rotulo ? QString() : textoXml(rotulo)});
        }
        QByteArray bytes;
        QXmlStreamWriter w(&bytes);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("DataSet"));
        for (ds.first(); !ds.eof(); ds.next()) {
            w.writeStartElement(QStringLiteral("row"));
            for (int i = 0; i < ds.fieldCount(); ++i) {
                const Elemento& e = elementos[std::size_t(i)];
                w.writeStartElement(e.nome);
                if (!e.rotulo.isNull()) w.writeAttribute(QStringLiteral("rotulo"), e.rotulo);
                escreveTextoXml(w, textoXml(textoExibido(ds.field(i))));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
        if (w.hasError()) throw Exception(QString::fromUtf8("Não foi possível montar o arquivo XML."));
        grava(f, bytes);
    });
}

QString TVZDBGrid::ToFileUrl(const QString& path)
{
    static const QString prefixo = QStringLiteral("file:///");
    if (path.startsWith(prefixo, Qt::CaseInsensitive)) return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return prefixo + p;
}

QStringList TVZDBGrid::SplitByDelimiter(const QString& text, const QString& delimiter)
{
    QStringList out = text.split(delimiter, Qt::KeepEmptyParts);
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

void TVZDBGrid::addExportItems(QMenu* menu, bool inMemory)
{
    auto item = [](QMenu* m, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setData(TagItemGrade);
        return a;
    };
    auto sub = [menu](const QString& caption) {
        auto* m = new QMenu(caption, menu);
        menu->addMenu(m)->setData(TagItemGrade);
        return m;
    };
    menu->addSeparator()->setData(TagItemGrade);
    QMenu* imprimir = sub(QStringLiteral("Imprimir"));
    connect(item(imprimir, QStringLiteral("Retrato")), &QAction::triggered, this,
            [this] { ExpPDFRetrato(this); });
    connect(item(imprimir, QStringLiteral("Paisagem")), &QAction::triggered, this,
            [this] { ExpPDFPaisagem(this); });
    QMenu* exportar = sub(QStringLiteral("Exportar para"));
    connect(item(exportar, QStringLiteral("Word")), &QAction::triggered, this, [this] { ExpDOC(this); });
    connect(item(exportar, QStringLiteral("Excel")), &QAction::triggered, this, [this] { ExpXLS(this); });
    connect(item(exportar, QStringLiteral("Texto")), &QAction::triggered, this, [this] { ExpTXT(this); });
    connect(item(exportar, QStringLiteral("XML")), &QAction::triggered, this, [this] { ExpXML(this); });
    connect(item(exportar, QStringLiteral("HTML")), &QAction::triggered, this, [this] { ExpHTML(this); });
    // Importing appends rows: not offered by a read-only grid.
    if (inMemory && !FReadOnly)
        connect(item(menu, QStringLiteral("Importar")), &QAction::triggered, this,
                [this] { ImportarTXT(this); });
}

} // namespace vz
