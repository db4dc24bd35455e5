#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>

namespace bw {

// An icon built from image files, each of one size, that reads and decodes them only when a size
// list or a picture is first asked for. A window icon the platform never draws (the offscreen
// platform, a desktop without task bar) then costs no decoding at start. Once built it answers
// exactly as a QIcon given the same files would; a file that cannot be read is left out as QIcon
// leaves it out.
class DeferredIconEngine : public QIconEngine {
  public:
    using File = std::pair<QString, QSize>;

    explicit DeferredIconEngine(QList<File> files);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    // Null only without files, so that asking does not read them.
    bool isNull() override;

  private:
    const QIcon& icon();

    QList<File> files_;
    std::optional<QIcon> icon_;
};

}  // namespace bw
