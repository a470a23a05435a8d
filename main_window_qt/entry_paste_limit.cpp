#include "main_window_qt/entry_paste_limit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

#include "main_window/forecast_click.h"

namespace {

// The characters a text may add where it goes in: what the selection it
// replaces frees counts as room.
qsizetype Room(const QLineEdit* entry) {
    return std::max<qsizetype>(0, entry->maxLength() - (entry->text().size() - entry->selectedText().size()));
}

// A text that fits is left to QLineEdit, which handles it as usual (a drag
// inside the entry moves its text); a longer one goes in cut.
bool InsertCut(QLineEdit* entry, const QString& text) {
    const qsizetype room = Room(entry);
    if (text.size() <= room) return false;
    entry->insert(text.left(room));
    return true;
}

// QLineEdit's menu names its Paste action from Qt 6.5 on; before, the
// action is known by its shortcut, which its text ends with.
QAction* PasteAction(const QMenu& menu) {
    if (auto* named = menu.findChild<QAction*>("edit-paste")) return named;
    const QString shortcut = "\t" + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu.actions()) {
        if (action->text().endsWith(shortcut)) return action;
    }
    return nullptr;
}

class PasteLimit : public QObject {
public:
    explicit PasteLimit(QLineEdit* entry) : QObject(entry), entry_(entry) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
                return InsertCut(entry_, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
            case QEvent::ContextMenu: {
                const std::unique_ptr<QMenu> menu(entry_->createStandardContextMenu());
                if (QAction* paste = PasteAction(*menu)) {
                    paste->disconnect();
                    connect(paste, &QAction::triggered, entry_, [this] {
                        if (!InsertCut(entry_, QGuiApplication::clipboard()->text(QClipboard::Clipboard))) {
                            entry_->paste();
                        }
                    });
                }
                menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) {
                    return false;
                }
                const QString selection = QGuiApplication::clipboard()->text(QClipboard::Selection);
                entry_->deselect();  // a middle click inserts; it replaces nothing
                if (selection.size() <= Room(entry_)) return false;
                return InsertCut(entry_, selection);
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!drop->mimeData()->hasText() || drop->mimeData()->hasUrls()) return false;
                const QString text = drop->mimeData()->text();
                if (text.size() <= Room(entry_)) return false;
                entry_->setCursorPosition(entry_->cursorPositionAt(drop->position().toPoint()));
                InsertCut(entry_, text);
                drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

private:
    QLineEdit* entry_;
};

}  // namespace

void LimitPastes(QLineEdit* entry) {
    entry->setMaxLength(kEntryMostCharacters);
    entry->installEventFilter(new PasteLimit(entry));
}
