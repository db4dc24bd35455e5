/*
 * Each size query or picture request goes through icon(), which builds one QIcon from the file
 * list on first use and keeps it for later calls. isNull() and clone() leave it unbuilt.
 */
#include "app/deferred_icon_engine.h"

namespace bw {

DeferredIconEngine::DeferredIconEngine(QList<File> files) : files_(std::move(files)) {}

const QIcon& DeferredIconEngine::icon() {
    if (!icon_) {
        icon_.emplace();
        for (const auto& [name, size] : files_) icon_->addFile(name, size);
    }
    return *icon_;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().pixmap(size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return icon().availableSizes(mode, state);
}

// The copy takes the file list and, if already built, the QIcon, which is implicitly shared, so
// cloning decodes nothing.
QIconEngine* DeferredIconEngine::clone() const {
    return new DeferredIconEngine(*this);
}

bool DeferredIconEngine::isNull() {
    return files_.isEmpty();
}

}  // namespace bw
