/*
 * Builds the button row that dialogs share and sets a button's least width from its text. The
 * buttons and the row are made without a parent; they pass to the dialog once the caller puts pRow
 * into its layout.
 */
#include "widgets/DialogButtons.h"

#include "widgets/DialogUnits.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

DialogButtons MakeOkCancelButtons(QDialog& dialog) {
    DialogButtons buttons;
    buttons.pOk = new QPushButton(QStringLiteral("OK"));
    buttons.pOk->setObjectName(QStringLiteral("1"));
    buttons.pOk->setDefault(true);
    buttons.pCancel = new QPushButton(QStringLiteral("Anuluj"));
    buttons.pCancel->setObjectName(QStringLiteral("2"));
    // An auto-default button becomes the default when it has the focus, and Enter would then
    // reject the dialog.
    buttons.pCancel->setAutoDefault(false);
    QObject::connect(buttons.pOk, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttons.pCancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    buttons.pRow = new QHBoxLayout;
    buttons.pRow->addStretch();
    buttons.pRow->addWidget(buttons.pOk);
    buttons.pRow->addWidget(buttons.pCancel);
    return buttons;
}

void KeepRoomBesideText(QPushButton& button, const CDialogUnits& units) {
    constexpr int ROOM_BESIDE_TEXT = 12; // both sides together, in dialog units
    button.setMinimumWidth(button.fontMetrics().horizontalAdvance(button.text()) +
                           units.X(ROOM_BESIDE_TEXT));
}
