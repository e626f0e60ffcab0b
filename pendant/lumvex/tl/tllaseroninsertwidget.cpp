/*
 * Edits one LaserOn line as a form with a schedule, a start mode and, for spot welding, a wait in
 * milliseconds. FillWith() reads a line through tlform and hands its arguments to
 * fillFromArguments(); ToString() builds the line from the inputs and puts the kept comment behind
 * it. A line with an empty argument leaves the inputs alone and sets lineNotOpened, which makes
 * CheckReplace() and CheckInsert() refuse until an input changes.
 */
#include "tl/tllaseroninsertwidget.h"
#include "tl/tlformparts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "tl/tllaserweldlog.h"
#include "tl/tllaserwelduilt.h"

namespace {

// These numbers are the item data that isInPlaceMode() compares, while fillFromArguments() selects
// by index 0 or 1. The order of the addItem() calls in initUI() therefore has to match them.
constexpr int kNormal = 0;
constexpr int kSpotWeld = 1;
constexpr int kMaxWaitMs = 5000;

// A wait as the controller reads it; a longer decimal one is shown at the longest wait.
bool readWait(const QString& text, qlonglong& wait) {
    int value = 0;
    if (lumva::util::readInteger(text, value)) {
        wait = value;
        return true;
    }
    bool ok = false;
    // Catches decimal waits too large for an int, such as 3000000000, which the form then shows as
    // 5000. On failure the wait becomes 0, so a caller has to go by the returned bool.
    wait = text.toLongLong(&ok, 10);
    return ok;
}

using tlform::makeCombo;
using tlform::makeLabel;

}  // namespace

void Ui_TLLaserOnInsertWidget::setupUi(QWidget* form) {
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("TLLaserOnInsertWidget"));
    }
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(10);

    labelLaserData = makeLabel(form, "labelLaserData");
    cbxLaserDataID = makeCombo(form, "cbxLaserDataID");
    labelStartMode = makeLabel(form, "labelStartMode");
    cbxStartMode = makeCombo(form, "cbxStartMode");
    labelInPlaceWait = makeLabel(form, "labelInPlaceWait");
    spinInPlaceWait = new QSpinBox(form);
    spinInPlaceWait->setObjectName(QStringLiteral("spinInPlaceWait"));
    spinInPlaceWait->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range comes before the value: a QSpinBox starts with a maximum of 99 and would cut 500
    // down to it.
    spinInPlaceWait->setRange(0, kMaxWaitMs);
    spinInPlaceWait->setValue(500);

    gridLayout->addWidget(labelLaserData, 0, 0);
    gridLayout->addWidget(cbxLaserDataID, 0, 1);
    gridLayout->addWidget(labelStartMode, 1, 0);
    gridLayout->addWidget(cbxStartMode, 1, 1);
    gridLayout->addWidget(labelInPlaceWait, 2, 0);
    gridLayout->addWidget(spinInPlaceWait, 2, 1);
    verticalLayout->addLayout(gridLayout);

    retranslateUi(form);
}

void Ui_TLLaserOnInsertWidget::retranslateUi(QWidget*) {
    labelLaserData->setText(QCoreApplication::translate("TLLaserOnInsertWidget", "Sched:"));
    labelStartMode->setText(QCoreApplication::translate("TLLaserOnInsertWidget", "Start mode:"));
    labelInPlaceWait->setText(
        QCoreApplication::translate("TLLaserOnInsertWidget", "In-place wait(ms):"));
}

namespace venkit {

TLLaserOnInsertWidget::TLLaserOnInsertWidget(const QString& type, QWidget* parent)
    : TLContentBase(parent), ui(new Ui_TLLaserOnInsertWidget) {
    ui->setupUi(this);
    setType(type);
    // The lists are filled before the signals are connected, which is why initUI() sets the
    // visibility of the wait itself.
    initUI();
    connect(ui->cbxStartMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TLLaserOnInsertWidget::updateInPlaceWaitVisible);
    tlform::onAnyChange(this, {ui->cbxLaserDataID, ui->cbxStartMode}, {ui->spinInPlaceWait},
                        [this] { lineNotOpened = false; });
}

TLLaserOnInsertWidget::~TLLaserOnInsertWidget() {
    delete ui;
}

void TLLaserOnInsertWidget::initUI() {
    for (int i = 1; i <= 30; ++i) {
        ui->cbxLaserDataID->addItem(QStringLiteral("LsData%1").arg(i));
    }
    ui->cbxLaserDataID->setCurrentIndex(0);
    ui->cbxStartMode->addItem(tr("Normal"), kNormal);
    ui->cbxStartMode->addItem(tr("Spot weld"), kSpotWeld);
    ui->cbxStartMode->setCurrentIndex(0);
    updateInPlaceWaitVisible();
}

bool TLLaserOnInsertWidget::isInPlaceMode() const {
    return ui->cbxStartMode->currentData().toInt() == kSpotWeld;
}

// Hiding the box keeps its value, so a wait survives a change to the normal start and back.
void TLLaserOnInsertWidget::updateInPlaceWaitVisible() {
    const bool visible = isInPlaceMode();
    ui->labelInPlaceWait->setVisible(visible);
    ui->spinInPlaceWait->setVisible(visible);
}

QString TLLaserOnInsertWidget::ToString() {
    const QString schedule = ui->cbxLaserDataID->currentText();
    if (isInPlaceMode()) {
        // Both places are filled in one call, so a %2 inside a schedule name taken from an opened
        // line stays plain text.
        return QStringLiteral("LaserOn(\"%1\", %2);")
                   .arg(schedule, QString::number(ui->spinInPlaceWait->value())) +
               comment;
    }
    return QStringLiteral("LaserOn(\"%1\");").arg(schedule) + comment;
}

// After a refused line the form still shows its earlier inputs, and ToString() would write those
// in place of the line.
bool TLLaserOnInsertWidget::CheckReplace() {
    return !lineNotOpened && !ui->cbxLaserDataID->currentText().isEmpty();
}

bool TLLaserOnInsertWidget::CheckInsert() {
    return CheckReplace();
}

void TLLaserOnInsertWidget::FillWith(const QString& line) {
    try {
        QString name;
        QStringList arguments;
        const tlform::LineArguments read =
            tlform::readLineArguments(line, name, arguments, comment);
        if (read == tlform::LineArguments::Unreadable) {
            // The inputs, the comment and lineNotOpened stay as they were before the call.
            return;
        }
        // Set before the inputs are filled, because a changed input clears the flag through the
        // onAnyChange() callback.
        lineNotOpened = read == tlform::LineArguments::EmptyArgument;
        if (!lineNotOpened) {
            fillFromArguments(arguments);
        }
    } catch (const std::exception& error) {
        lumva::log::warning() << "LASER::"
                              << "FillWith" << __LINE__
                              << " std::exception:" << QString::fromUtf8(error.what());
    } catch (...) {
        lumva::log::warning() << "LASER::"
                              << "FillWith" << __LINE__ << " unknown exception";
    }
}

// The second argument decides the start mode: 0 means spot welding without a wait, 9000 is shown
// as 5000, and -1 or no argument means the normal start. A wait that cannot be read still selects
// spot welding but leaves the box at its current value.
void TLLaserOnInsertWidget::fillFromArguments(const QStringList& arguments) {
    if (!arguments.isEmpty()) {
        const QString quote = QStringLiteral("\"");
        tlform::selectOrAdd(ui->cbxLaserDataID,
                            lumva::util::removePrefixAndSuffix(arguments.first(), quote, quote));
    }
    qlonglong wait = -1;
    const bool ok = arguments.size() >= 2 && readWait(arguments.at(1), wait);
    // A negative wait welds along the path on the controller: the line means the normal start.
    const bool spotWeld = arguments.size() >= 2 && (!ok || wait >= 0);
    ui->cbxStartMode->setCurrentIndex(spotWeld ? 1 : 0);
    if (spotWeld && ok) {
        // The limit is applied to the 64-bit value before the cast, so a large wait cannot wrap
        // around in the int.
        ui->spinInPlaceWait->setValue(static_cast<int>(qMin<qlonglong>(wait, kMaxWaitMs)));
    }
    updateInPlaceWaitVisible();
}

}  // namespace venkit
