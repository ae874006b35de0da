#pragma once
// Folders where writing fails as it does on a user's machine: a tmpfs of a few kilobytes (a full
// disk part-way through a file) and a read-only bind mount. Tests run as root, so permissions do
// not stop a write; mounting may be refused (a container): `skipReason()` then says why.
#include <QString>
#include <QTemporaryDir>

namespace exporttest {

// A mount the test makes over a fresh folder and takes away at its end.
class TestMount {
public:
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    ~TestMount();

    // Empty when mounted; else why it is not (for GTEST_SKIP).
    const QString& skipReason() const { return m_skip; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

protected:
    TestMount() = default;
    // Runs `mount args...`; false (and the reason noted) when it fails.
    bool mount(const QStringList& args);

    QTemporaryDir m_dir;
    QString m_skip;
    bool m_mounted = false;
};

// A tmpfs of `kilobytes` (48 by default).
class SmallDisk : public TestMount {
public:
    explicit SmallDisk(int kilobytes = 48);
};

// A folder holding `files` (name, content), then made read-only.
class ReadOnlyFolder : public TestMount {
public:
    explicit ReadOnlyFolder(const QList<std::pair<QString, QByteArray>>& files = {});
};

} // namespace exporttest
