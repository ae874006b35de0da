#pragma once
// Exception classes shared by every layer. Messages are QStrings (Portuguese texts reach the user).
#include <QByteArray>
#include <QString>
#include <exception>

namespace vz {

// Base of every exception the program raises itself.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of an exception: Exception's message, std::exception's what(), or a generic text.
inline QString ExceptionMessage(std::exception_ptr error)
{
    if (!error) return QString();
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

// A text that cannot be converted to a number or a date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Silent abort: stops an operation without any message. Callers that show errors ignore it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A file that cannot be written (or read): the message names the file and why; `motivo()` is the
// why alone, for a caller that words the rest itself.
class EInOutError : public Exception {
public:
    explicit EInOutError(QString message, QString motivo = QString())
        : Exception(std::move(message)), m_motivo(std::move(motivo))
    {}
    const QString& motivo() const noexcept { return m_motivo; }

private:
    QString m_motivo;
};

// Any database error (connection, statement, dataset).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

} // namespace vz
