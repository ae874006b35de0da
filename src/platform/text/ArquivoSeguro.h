#pragma once
// A file written beside its target under a temporary name and moved over the target only when
// complete, with the reasons a write fails in the user's words.
#include <QIODevice>
#include <QString>

namespace vz::text {

// Why a write failed, from the system's error code: "não há espaço livre no disco", ...
QString motivoErroGravacao(int erro, const QString& arquivo);

// "Não foi possível gravar o arquivo "<arquivo>": <motivo>."
QString mensagemErroGravacao(const QString& arquivo, int erro);

// The new content goes to a temporary file in the target's folder, which takes the target's name
// on `conclui()`; an earlier file of that name stays whole when anything fails, and the temporary
// file is removed. Every failure raises `EInOutError` naming the file and the reason.
class ArquivoSeguro : public QIODevice {
public:
    explicit ArquivoSeguro(const QString& destino);
    ~ArquivoSeguro() override;

    // Creates the temporary file: the folder, the name's length and the permission are checked
    // here, before any content is made.
    void abre();
    // For a library that writes a file by its name: `abre()`, and the temporary file's path.
    QString reservaTemporario();
    // Everything written reached the disk; the temporary file takes the target's name.
    void conclui();
    // A failure seen by a library writing by name, with its error code (0 or an unrelated code:
    // the cause is looked for in the folder). Removes the temporary file and raises.
    [[noreturn]] void falha(int erro);

    QString destino() const { return m_destino; }
    QString temporario() const;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool descarrega();
    bool escreve(const char* p, qint64 falta);
    void descarta();
    [[noreturn]] void lanca(int erro, const QString& motivo = QString());

    QString m_destino;
    QByteArray m_temporario; // encoded path
    int m_fd = -1;
    int m_erro = 0;
    bool m_porNome = false;
    QByteArray m_buffer;
};

} // namespace vz::text
