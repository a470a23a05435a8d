/*
 * Shows a modal list of the choices' texts and returns the stock of the row taken. OK, Enter or a
 * double-click (itemActivated) accepts; Cancel or closing the dialog gives nothing.
 */
#include "main_window_qt/stock_chooser_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<std::size_t> ChooseStock(QWidget* parent, const std::vector<StockChoice>& choices) {
    QDialog dialog(parent);
    dialog.setWindowTitle(FromUtf8(kChooseStockTitle));
    auto* prompt = new QLabel(FromUtf8(kChooseStockPrompt), &dialog);
    auto* list = new QListWidget(&dialog);
    for (const StockChoice& choice : choices) list->addItem(FromUtf8(choice.text));
    // The first row starts current, so Enter takes it at once; with no choices nothing is selected
    // and even an accepted dialog returns nothing.
    list->setCurrentRow(0);
    prompt->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(list);
    layout->addWidget(buttons);
    list->setFocus();
    // The chosen row is the selected one, however it was selected: a screen
    // reader selects without moving the current row.
    if (dialog.exec() != QDialog::Accepted || list->selectedItems().isEmpty()) return std::nullopt;
    // Rows were added in the order of `choices`, so the selected row's index picks its choice
    // directly.
    return choices[static_cast<std::size_t>(list->row(list->selectedItems().front()))].stock;
}
