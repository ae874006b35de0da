// The grid's file exports (Word as an RTF table, HTML, text, XML), the frame they run in and
// their menu items. The spreadsheet and the PDF are in their own files.
#include "VZDBGridExporta.h"

#include "platform/data/FieldType.h"
#include "platform/text/Exceptions.h"
#include "platform/text/Win1252.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QSaveFile>
#include <QXmlStreamWriter>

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
             const std::function<void(data::DataSet& ds, const QString& arquivo)>& produz)
{
    data::DataSet* ds = grid->DataSet();
    if (!ds || !ds->active() || ds->recordCount() <= 0) return;
    const QString arquivo = ui::Dialogs().saveFileName(grid, QString(), QString(), filtro);
    if (arquivo.isEmpty()) return;
    QString erro;
    {
        Ocupado ocupado(ds);
        const int registro = ds->recNo();
        try {
            produz(*ds, arquivo);
        } catch (const EAbort&) {
            ds->setRecNo(registro);
            return;
        } catch (const Exception& e) {
            erro = e.message();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        ds->setRecNo(registro);
    }
    if (!erro.isNull()) {
        ui::Dialogs().error(titulo(), falha.isEmpty() ? erro : falha, grid);
        return;
    }
    ui::Dialogs().information(titulo(), QString::fromUtf8("Exportação concluída com sucesso."), grid);
}

} // namespace grid_export

using namespace grid_export;
using namespace text;

namespace {

// Writes `bytes` to `arquivo` as a whole (the old file stays when writing fails).
void grava(const QString& arquivo, const QByteArray& bytes)
{
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(
            QString::fromUtf8("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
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
                grava(comExtensao(arquivo, QStringLiteral(".doc")), doc);
            });
}

void TVZDBGrid::ExpHTML(QObject*)
{
    exporta(this, QStringLiteral("HTML (*.htm *.html)"), QString(),
            [](data::DataSet& ds, const QString& arquivo) {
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
                grava(comExtensao(arquivo, QStringLiteral(".htm")), t.toUtf8());
            });
}

void TVZDBGrid::ExpTXT(QObject*)
{
    exporta(this, QStringLiteral("Texto (*.txt)"), QString(), [](data::DataSet& ds, const QString& arquivo) {
        // Windows-1252 lines ended by CRLF; a line break inside a value is written as "*13*", the
        // form the import turns back into a break, so every record stays on one line.
        auto valor = [](QString s) {
            s.replace(QLatin1String("\r\n"), QLatin1String("*13*"));
            s.replace(QLatin1Char('\r'), QLatin1String("*13*"));
            s.replace(QLatin1Char('\n'), QLatin1String("*13*"));
            return s;
        };
        QString t;
        for (int i = 0; i < ds.fieldCount(); ++i) t += valor(ds.field(i)->displayLabel()) + QLatin1Char(';');
        t += QLatin1String("\r\n");
        for (ds.first(); !ds.eof(); ds.next()) {
            for (int i = 0; i < ds.fieldCount(); ++i)
                t += valor(textoExibido(ds.field(i))) + QLatin1Char(';');
            t += QLatin1String("\r\n");
        }
        grava(comExtensao(arquivo, QStringLiteral(".txt")), toWin1252(t));
    });
}

void TVZDBGrid::ExpXML(QObject*)
{
    exporta(this, QStringLiteral("XML (*.xml)"), QString(), [](data::DataSet& ds, const QString& arquivo) {
        // Each field's element is named after its label; a label that is no valid name gives a
        // name derived from it and is kept whole in the attribute "rotulo".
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
        grava(comExtensao(arquivo, QStringLiteral(".xml")), bytes);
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
