/*
 * Runs the form that edits LsParaSet. FillWith splits a program line and fillFromArguments moves
 * its parts into the fields; ToString builds the line back from the fields and adds the comment
 * kept from reading. A line with an empty argument is not shown, and both checks then refuse until
 * a field changes.
 */
#include "tl/tlparasetinsertwidget.h"
#include "tl/tlformparts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "tl/tllaserweldlog.h"
#include "tl/tllaserwelduilt.h"

namespace {

const QString kTime = QStringLiteral("Time");
const QString kPos = QStringLiteral("Pos");

using tlform::makeCombo;
using tlform::makeLabel;

// Ignores case, so a line with "time" is treated as a time ramp; the form then works with the
// spelling of kTime.
bool sameWord(const QString& text, const QString& word) {
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

void Ui_TLParaSetInsertWidget::setupUi(QWidget* form) {
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("TLParaSetInsertWidget"));
    }
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // This spacer and its twin below the grid both expand, which keeps the fields in the middle of
    // the height.
    verticalSpacerTop = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacerTop);

    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(10);
    label_2 = makeLabel(form, "label_2");
    cbxLaserDataID = makeCombo(form, "cbxLaserDataID");
    label_5 = makeLabel(form, "label_5");
    cbxRampType = makeCombo(form, "cbxRampType");
    label = makeLabel(form, "label");
    spinBox_ramp_time = new QSpinBox(form);
    spinBox_ramp_time->setObjectName(QStringLiteral("spinBox_ramp_time"));
    // The range comes before the value: a new spin box ends at 99 and would cut 200 down.
    spinBox_ramp_time->setRange(0, 1000);
    spinBox_ramp_time->setValue(200);
    gridLayout_2->addWidget(label_2, 0, 0);
    gridLayout_2->addWidget(cbxLaserDataID, 0, 1);
    gridLayout_2->addWidget(label_5, 0, 2);
    gridLayout_2->addWidget(cbxRampType, 0, 3);
    gridLayout_2->addWidget(label, 1, 0);
    gridLayout_2->addWidget(spinBox_ramp_time, 1, 1);
    verticalLayout->addLayout(gridLayout_2);

    verticalSpacerBottom = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacerBottom);

    retranslateUi(form);
}

void Ui_TLParaSetInsertWidget::retranslateUi(QWidget*) {
    label_2->setText(QCoreApplication::translate("TLParaSetInsertWidget", "LsDataID: "));
    label_5->setText(QCoreApplication::translate("TLParaSetInsertWidget", "Ramp Type: "));
    label->setText(QCoreApplication::translate("TLParaSetInsertWidget", "Time(ms): "));
}

namespace venkit {

QString unwrapQuotes(const QString& text) {
    const QChar quote = QLatin1Char('"');
    // The length test keeps a lone quote from counting as both ends. One pair is removed, and ""
    // gives an empty text.
    if (text.size() > 1 && text.startsWith(quote) && text.endsWith(quote)) {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

TLParaSetInsertWidget::TLParaSetInsertWidget(const QString& type, QWidget* parent)
    : TLContentBase(parent), ui(new Ui_TLParaSetInsertWidget) {
    // The fields must exist before initUI fills them. The connections follow, so filling the lists
    // triggers neither slot.
    ui->setupUi(this);
    setType(type);
    initUI();
    connect(ui->cbxRampType, &QComboBox::currentTextChanged, this,
            &TLParaSetInsertWidget::updateRampTimeVisible);
    tlform::onAnyChange(this, {ui->cbxLaserDataID, ui->cbxRampType}, {ui->spinBox_ramp_time},
                        [this] { lineNotOpened = false; });
}

TLParaSetInsertWidget::~TLParaSetInsertWidget() {
    // Frees the holder of the pointers; the fields are children of this widget and go with it.
    delete ui;
}

void TLParaSetInsertWidget::initUI() {
    for (int i = 1; i <= 30; ++i) {
        ui->cbxLaserDataID->addItem(QStringLiteral("LsData%1").arg(i));
    }
    ui->cbxLaserDataID->setCurrentIndex(0);
    // The empty first entry stands for no ramp, and index 0 is relied on for that in
    // fillFromArguments.
    ui->cbxRampType->addItems({QString(), kTime, kPos});
    ui->spinBox_ramp_time->setButtonSymbols(QAbstractSpinBox::NoButtons);
    ui->cbxRampType->setCurrentIndex(0);
    // The signal is not connected yet at this point, so the time field has to be hidden by a
    // direct call.
    updateRampTimeVisible(ui->cbxRampType->currentText());
}

// Hiding leaves the spin box's value alone, so it is still there when Time is chosen again.
void TLParaSetInsertWidget::updateRampTimeVisible(const QString& rampType) {
    const bool visible = sameWord(rampType, kTime);
    ui->label->setVisible(visible);
    ui->spinBox_ramp_time->setVisible(visible);
}

// LsData3 with Time and 200 gives LsParaSet("LsData3","Time",200);. Pos adds its word without a
// number, and an empty ramp type leaves the data set alone.
QString TLParaSetInsertWidget::ToString() {
    const QString quoted = QStringLiteral("\"%1\"");
    QStringList arguments{quoted.arg(ui->cbxLaserDataID->currentText())};
    const QString rampType = ui->cbxRampType->currentText();
    if (sameWord(rampType, kTime)) {
        arguments << quoted.arg(rampType) << QString::number(ui->spinBox_ramp_time->value());
    } else if (sameWord(rampType, kPos)) {
        arguments << quoted.arg(rampType);
    }
    return QStringLiteral("LsParaSet(%1);").arg(arguments.join(QLatin1Char(','))) + comment;
}

bool TLParaSetInsertWidget::CheckInsert() {
    return !lineNotOpened;
}

bool TLParaSetInsertWidget::CheckReplace() {
    return !lineNotOpened;
}

void TLParaSetInsertWidget::FillWith(const QString& line) {
    try {
        lumva::log::debug() << "LASER::"
                            << "FillWith"
                            << "-" << line;
        QString name;
        QStringList arguments;
        const tlform::LineArguments read =
            tlform::readLineArguments(line, name, arguments, comment);
        // An unreadable line leaves the fields and lineNotOpened as they were.
        if (read == tlform::LineArguments::Unreadable) {
            return;
        }
        // Set before the fields are filled, because filling them can fire the change handler that
        // clears the flag.
        lineNotOpened = read == tlform::LineArguments::EmptyArgument;
        if (!lineNotOpened) {
            fillFromArguments(name, arguments);
        }
    } catch (const std::exception& error) {
        // Exceptions end here and do not reach the caller; fields set before the throw keep their
        // new values.
        lumva::log::warning() << "LASER::"
                              << "FillWith" << __LINE__
                              << " std::exception:" << QString::fromUtf8(error.what());
    } catch (...) {
        lumva::log::warning() << "LASER::"
                              << "FillWith" << __LINE__ << "Caught an unknown exception!";
    }
}

void TLParaSetInsertWidget::fillFromArguments(const QString& name, const QStringList& arguments) {
    if (arguments.isEmpty()) {
        lumva::log::warning() << "LASER::"
                              << "FillWith" << __LINE__
                              << " Missing required parameters! funcName:" << name << ", params:"
                              << QStringLiteral("(%1)").arg(arguments.join(QStringLiteral(", ")));
        return;
    }
    // The list holds bare names and ToString adds the quotes, so they are taken off here to avoid
    // doubling.
    tlform::selectOrAdd(ui->cbxLaserDataID, unwrapQuotes(arguments.at(0)));
    if (arguments.size() == 1) {
        return;
    }
    const QString rampType = unwrapQuotes(arguments.at(1));
    if (sameWord(rampType, kTime)) {
        ui->cbxRampType->setCurrentText(kTime);
        int time = 0;
        // A missing or unreadable time becomes 0, not the 200 the form starts with.
        if (arguments.size() < 3 || !lumva::util::readInteger(arguments.at(2), time)) {
            time = 0;
        }
        // Out-of-range times are pulled to the nearest limit: 1500 shows as 1000, and that is what
        // ToString then writes.
        ui->spinBox_ramp_time->setValue(qBound(0, time, 1000));
    } else if (sameWord(rampType, kPos)) {
        ui->cbxRampType->setCurrentText(kPos);
    } else {
        // An unknown ramp word selects no ramp, so writing the line back drops it.
        ui->cbxRampType->setCurrentIndex(0);
    }
}

}  // namespace venkit
