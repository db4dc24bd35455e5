#include "ui/dialogs/file_list.h"

#include <dirent.h>

#include <QAbstractListModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "ui/common/first_arrow.h"
#include "ui/common/focus_mark_delegate.h"
#include "ui/dialogs/file_system.h"

namespace bw {

namespace {

// A slice reads at least this many entries, and goes on while it has taken less than
// kSliceTime: small folders are listed at once, large ones a slice per turn of the event loop.
constexpr int kSliceEntries = 1024;
constexpr qint64 kSliceTime = 5'000'000;  // ns

// Every entry is drawn as high as the first and as wide as the widest name: the list then lays
// out all of its rows without asking each for its size.
class FileNameDelegate : public FocusMarkDelegate {
  public:
    using FocusMarkDelegate::FocusMarkDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = FocusMarkDelegate::sizeHint(option, index);
        size.setWidth(std::max(size.width(), widest));
        return size;
    }
    int widest = 0;
};

// Widths of names as the list draws them, quick for the usual names: one of printable ASCII is
// summed from the advances of its characters (without kerning, which only narrows, and with a
// pixel to spare for rounding), any other is laid out whole.
class NameWidths {
  public:
    NameWidths(const QFont& font, const QFontMetrics& metrics) : metrics_(metrics) {
        const QFontMetricsF exact(font);
        for (char16_t c = kFirst; c <= kLast; ++c)
            advances_[c - kFirst] = exact.horizontalAdvance(QChar(c));
    }
    int of(const QString& name) const {
        qreal sum = 0;
        for (const QChar c : name) {
            if (c.unicode() < kFirst || c.unicode() > kLast)
                return metrics_.horizontalAdvance(name);
            sum += advances_[c.unicode() - kFirst];
        }
        return static_cast<int>(std::ceil(sum)) + 1;
    }

  private:
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0x7E;
    const QFontMetrics& metrics_;
    std::array<qreal, kLast - kFirst + 1> advances_{};
};

}  // namespace

// The names listed, in their sorted order.
class FileNames : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return QVariant();
        if (role == Qt::DisplayRole) return names_[static_cast<std::size_t>(index.row())];
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

    const QString& at(int row) const { return names_[static_cast<std::size_t>(row)]; }
    int find(const QString& name) const {
        const auto at = std::lower_bound(names_.begin(), names_.end(), name, ListedBefore);
        return at != names_.end() && *at == name ? static_cast<int>(at - names_.begin()) : -1;
    }
    void clear() {
        beginResetModel();
        names_.clear();
        endResetModel();
    }

    // Adds the sorted `batch` in its places. The current and selected entries stay on their
    // names.
    void add(std::vector<QString> batch) {
        if (batch.empty()) return;
        const int size = rowCount();
        if (names_.empty() || !ListedBefore(batch.front(), names_.back())) {
            beginInsertRows(QModelIndex(), size, size + static_cast<int>(batch.size()) - 1);
            std::move(batch.begin(), batch.end(), std::back_inserter(names_));
            endInsertRows();
            return;
        }
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        // An entry moves down by the number of new names sorted before it.
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(before.size()));
        for (const QModelIndex& index : before) {
            const auto shift =
                std::lower_bound(batch.begin(), batch.end(), at(index.row()), ListedBefore) -
                batch.begin();
            rows.push_back(index.row() + static_cast<int>(shift));
        }
        // From the end: each new name's place is searched for, and the names after it move up
        // as a block, so a large list costs moves, not comparisons.
        auto end = static_cast<std::ptrdiff_t>(names_.size());
        names_.resize(names_.size() + batch.size());
        auto to = static_cast<std::ptrdiff_t>(names_.size());
        for (auto name = batch.rbegin(); name != batch.rend(); ++name) {
            const auto first = names_.begin();
            const auto place = std::upper_bound(first, first + end, *name, ListedBefore) - first;
            std::move_backward(first + place, first + end, first + to);
            to -= end - place;
            names_[static_cast<std::size_t>(--to)] = std::move(*name);
            end = place;
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (const int row : rows) after.append(index(row, 0));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

  private:
    std::vector<QString> names_;
};

// An open folder being listed.
class FolderReading {
  public:
    explicit FolderReading(DIR* dir) : dir_(dir) {}
    ~FolderReading() { ::closedir(dir_); }
    FolderReading(const FolderReading&) = delete;
    FolderReading& operator=(const FolderReading&) = delete;
    DIR* dir() const { return dir_; }

  private:
    DIR* dir_;
};

FileList::FileList(const QString& path, const QString& pattern, QWidget* parent)
    : QListView(parent), path_(path), names_(new FileNames(this)) {
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // As QDir matches its name filters: wildcards, letters in any case.
        filters_.append(QRegularExpression::fromWildcard(p.trimmed(), Qt::CaseInsensitive));
    }
    setModel(names_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new FileNameDelegate(this));
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &FileList::readSlice);
    connect(this, &QListView::clicked, this, [this] {
        if (!fileName().isEmpty()) emit fileChosen();
    });
    refresh();
}

FileList::~FileList() = default;

void FileList::setPath(const QString& path) {
    path_ = QDir::cleanPath(path);
    refresh();
}

void FileList::refresh() {
    const QString kept = fileName();
    stopListing();
    names_->clear();
    static_cast<FileNameDelegate*>(itemDelegate())->widest = 0;
    if (ReadableDirectory(path_).isEmpty()) return;
    DIR* dir = ::opendir(QFile::encodeName(path_).constData());
    if (!dir) return;
    reading_ = std::make_unique<FolderReading>(dir);
    kept_ = kept;
    // The first slice at once: a folder of a usual size is listed before this returns.
    readSlice();
}

void FileList::readSlice() {
    if (!reading_) return;
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> batch;
    bool end = false;
    auto* delegate = static_cast<FileNameDelegate*>(itemDelegate());
    int widest = delegate->widest;
    const QFontMetrics metrics = fontMetrics();
    const NameWidths widths(font(), metrics);
    const int margin = textMargin();
    for (int read = 0;; ++read) {
        if (read >= kSliceEntries && read % 64 == 0 && clock.nsecsElapsed() >= kSliceTime) break;
        const dirent* entry = ::readdir(reading_->dir());
        if (!entry) {
            end = true;
            break;
        }
        // Without QDir::Hidden: dot files stay out.
        if (entry->d_name[0] == '.') continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (std::none_of(filters_.begin(), filters_.end(),
                         [&name](const QRegularExpression& f) { return f.match(name).hasMatch(); }))
            continue;
        // Links to FIFOs and devices, whose reading may never end, and dangling links stay out,
        // as sockets and devices do.
        if (!EntryIsOfKind(::dirfd(reading_->dir()), entry->d_name, entry->d_type, DT_REG))
            continue;
        widest = std::max(widest, widths.of(name) + margin);
        batch.push_back(name);
    }
    std::sort(batch.begin(), batch.end(), ListedBefore);
    if (widest != delegate->widest) {
        delegate->widest = widest;
        emit delegate->sizeHintChanged(QModelIndex());
    }
    names_->add(std::move(batch));
    if (!kept_.isEmpty()) {
        // Unless the user has chosen another meanwhile, the file selected before is again.
        const int row = selectionModel()->hasSelection() ? -1 : names_->find(kept_);
        if (row >= 0 || selectionModel()->hasSelection()) kept_.clear();
        if (row >= 0) setCurrentIndex(names_->index(row, 0));
    }
    if (end) {
        stopListing();
        emit listed();
    } else {
        slices_.start();
    }
}

void FileList::stopListing() {
    slices_.stop();
    reading_.reset();
    kept_.clear();
}

bool FileList::isListing() const {
    return reading_ != nullptr;
}

void FileList::hideEvent(QHideEvent* event) {
    // Shown again, the dialog reads the folder anew.
    stopListing();
    QListView::hideEvent(event);
}

int FileList::textMargin() const {
    // Either side of the text, as the style lays out an item view's entry.
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
}

int FileList::count() const {
    return names_->rowCount();
}

QString FileList::nameAt(int row) const {
    return row >= 0 && row < count() ? names_->at(row) : QString();
}

int FileList::rowOf(const QString& name) const {
    return names_->find(name);
}

bool FileList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    // A name wider than the list shows whole as a tool tip; one that fits shows none. Every row
    // is as wide as the widest name, so the name's own width decides.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex entry = indexAt(help->pos());
    const QRect place = entry.isValid() ? visualRect(entry) : QRect();
    const QString name = entry.isValid() ? names_->at(entry.row()) : QString();
    if (entry.isValid() &&
        (place.left() < 0 || place.left() + fontMetrics().horizontalAdvance(name) + textMargin() >
                                 viewport()->width())) {
        QToolTip::showText(help->globalPos(), name, viewport(), place);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

QString FileList::fileName() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : names_->at(selected.first().row());
}

void FileList::selectRow(int row) {
    selectionModel()->setCurrentIndex(names_->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool chooses = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // Return, Enter or Space chooses the current file, as a click on it does. Keys that only
    // move the current file choose nothing: browsing must not load or copy a file on the way.
    if (chooses && !(event->modifiers() & ~Qt::KeypadModifier) && current >= 0) {
        selectRow(current);
        event->accept();
        emit fileChosen();
        return;
    }
    if (SelectCurrentOnFirstArrow(*this, *event)) return;
    QListView::keyPressEvent(event);
}

// A screen reader hears the entry with the focus mark, not only the list.
void FileList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    ReportCurrentEntryAfterFocus(*this);
}

}  // namespace bw
