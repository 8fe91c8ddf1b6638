#pragma once

// One running copy of the program per machine and user: a lock file in the user's runtime
// folder, named after the executable, held while the program runs. A copy that crashed
// leaves a stale lock, which the next start takes over.

#include <QString>

#include <memory>

class QLockFile;

namespace zorb {

class SingleInstance
{
public:
    // program: the executable's path (identifies the program); lockDir: where the lock
    // lives (default: the runtime folder).
    explicit SingleInstance(const QString& program, const QString& lockDir = {});
    ~SingleInstance();

    // True when this is the only running copy (the lock is now held until destruction).
    bool tryAcquire();
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace zorb
