// The start-up main runs: the application's names, its window icon from the compiled-in PNGs, and
// the icon engine that reads them only when asked.
#include "app/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "app/deferred_icon_engine.h"
#include "ui/main_window/main_window.h"

namespace {

QImage solid(int size, QColor color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage comparable(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void startsTheNamedWindowWithItsIcon() {
        const auto window = bw::startProgram();
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Bankwright"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("bankwright"));
        QCOMPARE(window->objectName(), QStringLiteral("Form1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Roland Bankwright"));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const QIcon icon = window->windowIcon();
        QVERIFY(!icon.isNull());
        const QList<int> sizes{16, 32, 48, 64, 128, 256};
        QList<QSize> expected;
        for (int size : sizes) expected.append(QSize(size, size));
        QCOMPARE(icon.availableSizes(), expected);
        for (int size : sizes) {
            const QImage file(QStringLiteral(":/icons/bankwright-%1.png").arg(size));
            QVERIFY2(!file.isNull(), qPrintable(QStringLiteral("no icon resource %1").arg(size)));
            QCOMPARE(comparable(icon.pixmap(QSize(size, size))),
                     comparable(QPixmap::fromImage(file)));
        }
    }

    // Once built, the deferred icon answers as a QIcon given the same files, a missing one
    // included, for sizes between, beside and beyond the files' own and in every mode.
    void answersAsQIcon_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mode");
        for (int size : {8, 16, 20, 32, 40, 64}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                QTest::addRow("%d px, mode %d", size, int(mode)) << size << int(mode);
            }
        }
    }
    void answersAsQIcon() {
        QFETCH(int, size);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString small = dir.filePath(QStringLiteral("small.png"));
        const QString large = dir.filePath(QStringLiteral("large.png"));
        QVERIFY(solid(16, Qt::red).save(small));
        QVERIFY(solid(32, Qt::blue).save(large));
        const QList<bw::DeferredIconEngine::File> files{
            {small, QSize(16, 16)},
            {dir.filePath(QStringLiteral("missing.png")), QSize(24, 24)},
            {large, QSize(32, 32)}};

        QIcon eager;
        for (const auto& [name, fileSize] : files) eager.addFile(name, fileSize);
        const QIcon deferred(new bw::DeferredIconEngine(files));
        const auto iconMode = static_cast<QIcon::Mode>(mode);
        const QSize wanted(size, size);

        QCOMPARE(deferred.availableSizes(iconMode), eager.availableSizes(iconMode));
        QCOMPARE(deferred.actualSize(wanted, iconMode), eager.actualSize(wanted, iconMode));
        QCOMPARE(comparable(deferred.pixmap(wanted, iconMode)),
                 comparable(eager.pixmap(wanted, iconMode)));
    }

    // The files are read on first use, not when the icon is made or copied: one written after
    // both is still shown, by the copy too.
    void readsFilesOnFirstUse() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("late.png"));
        bw::DeferredIconEngine original({{name, QSize(16, 16)}});
        const QIcon copy(original.clone());
        QVERIFY(!original.isNull());
        QVERIFY(solid(16, Qt::green).save(name));

        QCOMPARE(comparable(original.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)),
                 solid(16, Qt::green));
        QCOMPARE(comparable(copy.pixmap(QSize(16, 16))), solid(16, Qt::green));
    }

    void withoutFilesIsNull() {
        const QIcon icon(new bw::DeferredIconEngine({}));
        QVERIFY(icon.isNull());
        QVERIFY(icon.availableSizes().isEmpty());
        QVERIFY(icon.pixmap(QSize(16, 16)).isNull());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
