#pragma once

#include <QDir>
#include <QStringList>
#include <QtTest>

// The private test server's spool, where each accepted job leaves its document, d<job id>-001:
// the PDF as the application handed it over.
class CupsSpool {
  public:
    // The spool named by the test environment; isValid() is false when it names none.
    static CupsSpool FromEnvironment() {
        return CupsSpool(QString::fromLocal8Bit(qgetenv("BANKWRIGHT_CUPS_SPOOL")));
    }
    explicit CupsSpool(const QString& path = {}) : dir_(path) {}

    bool isValid() const { return !dir_.path().isEmpty() && dir_.path() != "." && dir_.exists(); }
    QString path() const { return dir_.path(); }

    QStringList documents() const {
        return dir_.entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name);
    }

    // The full path of the one document spooled since `before` was taken, or empty (with a
    // warning) when none arrived in time or more than one did. The server has stored the
    // document once it accepted the job; it is polled briefly anyway.
    QString waitForOneNew(const QStringList& before) const {
        QStringList added;
        const auto findNew = [&] {
            added.clear();
            for (const QString& name : documents()) {
                if (!before.contains(name)) added.push_back(name);
            }
            return !added.isEmpty();
        };
        if (!QTest::qWaitFor(findNew, 10000) || added.size() != 1) {
            qWarning() << "expected one new job document, found" << added;
            return {};
        }
        return dir_.filePath(added.first());
    }

  private:
    QDir dir_;
};
