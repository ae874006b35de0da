// PDF of the grid (A4 portrait or landscape) drawn page by page at 96 units per inch, with the
// company header, title, column titles, frame, date and page number on every page; the file is
// then handed to the printer.
#include "VZDBGridExporta.h"

#include "dbaccess/VZTable.h"
#include "platform/data/FieldType.h"
#include "platform/text/ArquivoSeguro.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vz {

using namespace grid_export;
using namespace text;

std::function<void(const QString& file)>& TVZDBGrid::PdfPrinter()
{
    static std::function<void(const QString&)> printer = [](const QString& file) {
        const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
        if (!lp.isEmpty()) QProcess::startDetached(lp, {QFileInfo(file).absoluteFilePath()});
    };
    return printer;
}

namespace {

const QString kRodape = QStringLiteral("ORVEK ERP");

class PdfGrade {
public:
    PdfGrade(TVZDBGrid* grid, QPdfWriter& writer, const QString& arquivo, bool paisagem)
        : m_grid(grid), m_fonte(grid->font()), m_fm(grid->font()), m_paisagem(paisagem)
    {
        m_s = m_fonte.pointSize() > 0 ? m_fonte.pointSize() : qMax(1, m_fonte.pixelSize() * 72 / 96);
        writer.setResolution(96);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        if (!m_p.begin(&writer))
            throw Exception(QString::fromUtf8("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
        m_writer = &writer;
        m_W = writer.width();
        m_H = writer.height();
        // Every grid column with its width (-1 for a hidden one) and field.
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            TVZColumn* c = grid->Column(i);
            int w = -1;
            if (c->Visible()) {
                const int mc = grid->ModelColumnOf(c);
                w = mc >= 0 ? grid->columnWidth(mc) : c->Width();
            }
            data::Field* f = grid->DataSet() ? grid->DataSet()->findField(c->FieldName()) : nullptr;
            const bool inteiro = f && !f->masked() && (f->isNumeric() || data::isDateTimeType(f->dataType()));
            m_colunas.push_back({c, w, f, inteiro, 0});
        }
        divideFaixas();
    }

    int paginas() const { return m_pagina; }

    void PdfNewPage()
    {
        if (m_pagina > 0) m_writer->newPage();
        ++m_pagina;
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(m_grid->palette().color(QPalette::Text));
        QFont f = m_fonte;
        f.setPointSize(m_s);
        fonte(f);

        // 1. Company header.
        auto* empresa = m_grid->Empresa();
        if (empresa && empresa->active()) {
            if (data::Field* logo = empresa->findField(QStringLiteral("EMP_LOGO")); logo && !logo->isNull()) {
                QImage img;
                if (img.loadFromData(logo->asBytes()))
                    m_p.drawImage(QRect(QPoint(25, 25), QPoint(115, 75)), img);
            }
            f = QFont(m_fonte.family());
            f.setPointSize(m_s + 4);
            f.setBold(true);
            fonte(f);
            const data::Field* nome = empresa->findField(QStringLiteral("EMP_NOME"));
            const QString t = nome ? nome->asString() : QString();
            texto((m_W - 50) / 2 - m_fm.horizontalAdvance(t) / 2, 25, t);
        }
        // 2. Title: the screen's caption.
        const QString titulo = tituloTela(m_grid);
        texto((m_W - 50) / 2 - m_fm.horizontalAdvance(titulo) / 2, m_p.font().pointSize() + 35, titulo);
        // 3. Column titles.
        f = m_fonte;
        f.setBold(true);
        f.setPointSize(qMax(1, m_s - 1));
        fonte(f);
        for (std::size_t k = m_faixas[m_faixa].first; k < m_faixas[m_faixa].second; ++k) {
            const Coluna& c = m_colunas[k];
            texto(c.x, 75, encurta(c.coluna->TitleCaption().trimmed(), c.largura, c.x));
        }
        // 4. Frame line above the footer.
        m_p.save();
        m_p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        m_p.drawLine(25, m_H - m_s - 26, m_W - 25, m_H - m_s - 26);
        m_p.restore();
        // 5-7. Footer, date and page number, right-aligned 25 units from the edge.
        f.setItalic(true);
        fonte(f);
        aDireita(m_H - m_s - 25, kRodape);
        aDireita(25, dateToStr(QDate::currentDate()));
        aDireita(m_s + 30, QString::fromUtf8("Pág.: ") + QString::number(m_pagina));
        // 8. Back to the grid font's style.
        f.setBold(m_fonte.bold());
        f.setItalic(m_fonte.italic());
        fonte(f);
    }

    // Widens the columns of numbers and dates whose widest value does not fit, as far as the page
    // has room to the right of the last column (columns from left to right).
    void alarga(data::DataSet* ds)
    {
        if (!ds) return;
        std::vector<int> precisa(m_colunas.size(), 0);
        std::vector<qsizetype> maisLongo(m_colunas.size(), 0);
        bool algum = false;
        for (const Coluna& c : m_colunas) algum = algum || (c.inteiro && c.largura > 0);
        if (!algum) return;
        for (ds->first(); !ds->eof(); ds->next())
            for (std::size_t k = 0; k < m_colunas.size(); ++k) {
                const Coluna& c = m_colunas[k];
                if (!c.inteiro || c.largura <= 0) continue;
                const QString t = valor(c.campo);
                // Digits and separators are about as wide as each other: only the longest
                // texts can be the widest.
                if (t.size() + 2 < maisLongo[k]) continue;
                maisLongo[k] = std::max(maisLongo[k], t.size());
                precisa[k] = std::max(precisa[k], m_fm.horizontalAdvance(t));
            }
        for (const auto& [de, ate] : m_faixas) {
            const Coluna& ultima = m_colunas[ate - 1];
            int folga = (m_W - 25) - (ultima.x + ultima.largura);
            for (std::size_t k = de; k < ate && folga > 0; ++k) {
                Coluna& c = m_colunas[k];
                if (precisa[k] <= c.largura) continue;
                const int mais = std::min(precisa[k] - c.largura, folga);
                c.largura += mais;
                folga -= mais;
            }
            int x = 25;
            for (std::size_t k = de; k < ate; ++k) {
                m_colunas[k].x = x;
                x += m_colunas[k].largura + 2;
            }
        }
    }

    // The records, page by page: each page of rows is printed once per group of columns that fit
    // side by side, so no column is left out.
    void linhas(data::DataSet* ds)
    {
        int y = m_s + 78;
        if (!ds) {
            imprimePagina();
            return;
        }
        const int passo = m_s + 3;
        const int limite = m_H - 2 * m_s - 32;
        static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
        std::vector<QStringList> celulas(m_colunas.size());
        ds->last();
        ds->first();
        for (; !ds->eof(); ds->next()) {
            // A text with line breaks takes one printed line per line of text.
            qsizetype n = 1;
            for (std::size_t k = 0; k < m_colunas.size(); ++k) {
                const Coluna& c = m_colunas[k];
                const QString t = c.largura > 0 ? valor(c.campo) : QString();
                celulas[k] = !c.inteiro && t.contains(quebra) ? t.split(quebra) : QStringList{t};
                n = std::max(n, celulas[k].size());
            }
            // Lines that print nothing (their text is empty) take no room: no blank line under the record.
            while (n > 1 && !imprimeLinha(celulas, n - 1)) --n;
            // A record of several lines starts on a new page when the rest of this one cannot hold it.
            if (n > 1 && y > m_s + 78 && y + (n - 1) * passo >= limite) {
                imprimePagina();
                y = m_s + 78;
            }
            for (qsizetype linha = 0; linha < n; ++linha) {
                if (linha > 0 && y >= limite) {
                    imprimePagina();
                    y = m_s + 78;
                }
                Impressa& l = m_linhas.emplace_back();
                l.y = y;
                l.celulas.resize(m_colunas.size());
                for (std::size_t k = 0; k < m_colunas.size(); ++k)
                    if (linha < celulas[k].size()) l.celulas[k] = celulas[k].at(linha);
                y += passo;
            }
            if (y >= limite && ds->recNo() < ds->recordCount()) {
                imprimePagina();
                y = m_s + 78;
            }
        }
        if (!m_linhas.empty() || m_pagina == 0) imprimePagina();
    }

    void fim() { m_p.end(); }

private:
    struct Coluna {
        TVZColumn* coluna;
        int largura;
        data::Field* campo;
        bool inteiro; // numbers and dates: drawn whole or as the fill mark, never cut
        int x;        // left edge on the pages of its group of columns
    };
    // A line of a page of rows: its height on the page and each column's text.
    struct Impressa {
        int y = 0;
        std::vector<QString> celulas;
    };

    // Groups of consecutive columns that fit side by side between the margins; a column wider
    // than the page has a group of its own. Hidden columns (width -1) move x by 1, as on a page.
    void divideFaixas()
    {
        m_faixas.clear();
        std::size_t de = 0;
        int x = 25;
        for (std::size_t k = 0; k < m_colunas.size(); ++k) {
            Coluna& c = m_colunas[k];
            if (k > de && c.largura > 0 && x + c.largura > m_W - 25) {
                m_faixas.emplace_back(de, k);
                de = k;
                x = 25;
            }
            c.x = x;
            x += c.largura + 2;
        }
        m_faixas.emplace_back(de, m_colunas.size());
    }

    // The lines gathered for one page, on one page per group of columns.
    void imprimePagina()
    {
        for (m_faixa = 0; m_faixa < m_faixas.size(); ++m_faixa) {
            PdfNewPage();
            const auto [de, ate] = m_faixas[m_faixa];
            for (const Impressa& l : m_linhas)
                for (std::size_t k = de; k < ate; ++k)
                    if (!l.celulas[k].isEmpty()) texto(m_colunas[k].x, l.y, cela(m_colunas[k], l.celulas[k]));
        }
        m_faixa = 0;
        m_linhas.clear();
    }

    static QString valor(const data::Field* f)
    {
        if (!f) return QString();
        if (f->masked()) return f->displayText();
        const QString t = f->text();
        double v = 0;
        if (f->isNumeric() && !f->displayFormat().isEmpty() && tryStrToFloat(t, v))
            return formatFloat(f->displayFormat(), v);
        if ((f->currency() || f->dataType() == data::FieldType::ftCurrency) && tryStrToFloat(t, v))
            return formatFloat(QStringLiteral("0.00"), v);
        return t.trimmed();
    }

    // True when line `linha` of a record prints something in some column.
    bool imprimeLinha(const std::vector<QStringList>& celulas, qsizetype linha) const
    {
        for (std::size_t k = 0; k < m_colunas.size(); ++k)
            if (linha < celulas[k].size() && !cela(m_colunas[k], celulas[k].at(linha)).isEmpty()) return true;
        return false;
    }

    // What a cell prints: a text by the shortening rule; a number or a date whole when it fits
    // in its column and on the page, else the fill mark "###" as wide as the room allows.
    QString cela(const Coluna& c, const QString& t) const
    {
        if (!c.inteiro) return encurta(t, c.largura, c.x);
        const int cabe = std::min(c.largura, m_W - 25 - c.x);
        if (t.isEmpty() || m_fm.horizontalAdvance(t) <= cabe) return cabe > 0 ? t : QString();
        const int largo = m_fm.horizontalAdvance(QLatin1Char('#'));
        return largo > 0 && cabe >= largo ? QString(cabe / largo, QLatin1Char('#')) : QString();
    }

    // Cuts a text to the column's width (no ellipsis); widths are measured in the grid's font.
    QString encurta(QString t, int largura, int x) const
    {
        if (t.isEmpty()) return t;
        int w = m_fm.horizontalAdvance(t);
        if (w > largura) {
            const int primeiro = m_fm.horizontalAdvance(t.at(0));
            if (primeiro > 0 && largura / primeiro > 0) {
                t = t.left(largura / primeiro + 5);
                w = m_fm.horizontalAdvance(t);
            }
        }
        while (!t.isEmpty() && (w > largura || x + w > m_W - 25)) {
            t.chop(1);
            w = m_fm.horizontalAdvance(t);
        }
        return t;
    }

    void fonte(const QFont& f)
    {
        m_p.setFont(f);
        m_ascent = QFontMetrics(f, m_p.device()).ascent();
    }

    // Text with its top-left corner at (x, y).
    void texto(int x, int y, const QString& t)
    {
        if (t.isEmpty()) return;
        m_p.drawText(x, y + m_ascent, t);
    }

    void aDireita(int y, const QString& t)
    {
        const QFontMetrics fm(m_p.font(), m_p.device());
        texto(m_W - 25 - fm.horizontalAdvance(t), y, t);
    }

    TVZDBGrid* m_grid;
    QFont m_fonte;
    QFontMetrics m_fm;
    bool m_paisagem;
    QPainter m_p;
    QPdfWriter* m_writer = nullptr;
    int m_s = 8;
    int m_W = 0;
    int m_H = 0;
    int m_pagina = 0;
    int m_ascent = 0;
    std::vector<Coluna> m_colunas;
    std::vector<std::pair<std::size_t, std::size_t>> m_faixas;
    std::size_t m_faixa = 0;
    std::vector<Impressa> m_linhas;
};

} // namespace

void TVZDBGrid::ExpPDF(bool pbPaisagem)
{
    QString arquivo = ui::Dialogs().saveFileName(this, QString(), QString(), QStringLiteral("PDF (*.pdf)"));
    if (arquivo.isEmpty()) return;
    if (QFileInfo(arquivo).suffix().isEmpty()) arquivo += QStringLiteral(".pdf");
    data::DataSet* ds = FDataSet && FDataSet->active() ? FDataSet : nullptr;
    QString erro;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (ds) ds->disableControls();
        try {
            // Written beside the chosen file and moved over it only when complete.
            ArquivoSeguro destino(arquivo);
            destino.abre();
            {
                QPdfWriter writer(&destino);
                writer.setTitle(tituloTela(this));
                writer.setCreator(titulo());
                PdfGrade pdf(this, writer, arquivo, pbPaisagem);
                pdf.alarga(ds);
                pdf.linhas(ds);
                pdf.fim();
            }
            destino.conclui();
        } catch (const Exception& e) {
            erro = e.message();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        if (ds) ds->enableControls();
        QGuiApplication::restoreOverrideCursor();
    }
    if (!erro.isNull()) {
        ui::Dialogs().error(titulo(), erro, this);
        return;
    }
    if (PdfPrinter()) PdfPrinter()(arquivo);
    ui::Dialogs().information(titulo(), QStringLiteral("PDF gerado com sucesso."), this);
}

} // namespace vz
