/*
 * Builds a fixed-size dialog with a grid of five read-only numbers, fills it from maps of laser
 * readings and ends the monitoring when the dialog is closed. The constructor lets the Ui class
 * create the widgets, then locks them against input and connects the finished signal. After that,
 * onWelderStateChanged writes each reading into its box, and onFinished sends the stop command and
 * drops the data link.
 */
#include "buttonmonitorpage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVariantMap>

#include "page/pagestyle.h"
#include "venkit/interfacemanager.h"
#include "venkit/logmanager.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kPluginName = "Lumvara";
// Live power and frequency reach thousands; the values are shown as read, not cut to 99.99.
const double kValueMaximum = 999999.99;

// Each call takes the time anew, so a log line carries its own timestamp. Both %1 marks of the
// path take the plugin name, which gives ./log/venkit/Lumvara/Lumvara.
venkit::QFLog statusLine() {
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd hh:mm:ss.zzz"));
    return venkit::QFLog(QStringLiteral("\033[35m"), QStringLiteral("[S|%1]").arg(now), QString(),
                         QStringLiteral("./log/venkit/%1/%1").arg(kPluginName),
                         QStringLiteral("log"));
}

}  // namespace

QLabel* Ui_ButtonMonitorPage::addLabel(QWidget* parent, const char* name) {
    auto* created = new QLabel(parent);
    created->setObjectName(QString::fromLatin1(name));
    return created;
}

// Puts the box into column 2 of gridLayout, so that layout must exist before the first call. Row 0
// holds the headings; values start at row 1.
QDoubleSpinBox* Ui_ButtonMonitorPage::addValue(QWidget* parent, const char* name, int row) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    gridLayout->addWidget(box, row, 2, 1, 1);
    return box;
}

void Ui_ButtonMonitorPage::setupUi(QDialog* ButtonMonitorPage) {
    if (ButtonMonitorPage->objectName().isEmpty()) {
        ButtonMonitorPage->setObjectName(QStringLiteral("ButtonMonitorPage"));
    }
    ButtonMonitorPage->resize(389, 225);
    ButtonMonitorPage->setStyleSheet(QStringLiteral("background-color: rgb(250, 250, 250);"));

    gridLayout_3 = new QGridLayout(ButtonMonitorPage);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    frame = new QFrame(ButtonMonitorPage);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // Created without a parent: addLayout hands it to gridLayout_2 further down. The labels and
    // boxes get the frame as parent explicitly, so they do not depend on that moment.
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    // Addresses of the members, so that the loop can fill them in. Both tables must keep the same
    // order: row 2 sets label_5 and label_10 and gives them these object names.
    QLabel** const labels[6][2] = {{&label, &label_2},    {&label_4, &label_9},
                                   {&label_5, &label_10}, {&label_6, &label_11},
                                   {&label_7, &label_12}, {&label_8, &label_13}};
    const char* const names[6][2] = {{"label", "label_2"},    {"label_4", "label_9"},
                                     {"label_5", "label_10"}, {"label_6", "label_11"},
                                     {"label_7", "label_12"}, {"label_8", "label_13"}};
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 2; ++column) {
            *labels[row][column] = addLabel(frame, names[row][column]);
            gridLayout->addWidget(*labels[row][column], row, column, 1, 1);
        }
        gridLayout->setRowStretch(row, 1);
        gridLayout->setRowMinimumHeight(row, 1);
    }
    label_3 = addLabel(frame, "label_3");
    gridLayout->addWidget(label_3, 0, 2, 1, 1);

    doubleSpinBox_Power = addValue(frame, "doubleSpinBox_Power", 1);
    doubleSpinBox_Frequency = addValue(frame, "doubleSpinBox_Frequency", 2);
    doubleSpinBox_3 = addValue(frame, "doubleSpinBox_3", 3);
    // setValue clamps to the range, and the default maximum of 99.99 would keep a full duty cycle
    // from showing as 100.
    doubleSpinBox_3->setMaximum(100);
    doubleSpinBox_4 = addValue(frame, "doubleSpinBox_4", 4);
    doubleSpinBox_5 = addValue(frame, "doubleSpinBox_5", 5);
    for (QDoubleSpinBox* box :
         {doubleSpinBox_Power, doubleSpinBox_Frequency, doubleSpinBox_4, doubleSpinBox_5}) {
        box->setMaximum(kValueMaximum);
    }

    const int columnStretch[3] = {1, 2, 2};
    for (int column = 0; column < 3; ++column) {
        gridLayout->setColumnStretch(column, columnStretch[column]);
        gridLayout->setColumnMinimumWidth(column, columnStretch[column]);
    }
    gridLayout_2->addLayout(gridLayout, 0, 0, 1, 1);
    gridLayout_3->addWidget(frame, 0, 0, 1, 1);

    retranslateUi(ButtonMonitorPage);
    QMetaObject::connectSlotsByName(ButtonMonitorPage);
}

void Ui_ButtonMonitorPage::retranslateUi(QDialog* ButtonMonitorPage) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("ButtonMonitorPage", text);
    };
    // The constructor replaces this title with its own after setupUi.
    ButtonMonitorPage->setWindowTitle(tr("Form"));
    label->setText(tr("ID"));
    label_2->setText(tr("ParameterName"));
    label_3->setText(tr("Value"));
    label_4->setText(tr("1"));
    label_9->setText(tr("Power"));
    label_5->setText(tr("2"));
    label_10->setText(tr("Frequency"));
    label_6->setText(tr("3"));
    label_11->setText(tr("Duty (%)"));
    doubleSpinBox_3->setSuffix(tr("%"));
    label_7->setText(tr("4"));
    label_12->setText(tr("Wire Speed"));
    label_8->setText(tr("5"));
    label_13->setText(tr("Weld speed (mm/s)"));
}

ButtonMonitorPage::ButtonMonitorPage(QWidget* parent)
    : QDialog(parent), ui(new Ui_ButtonMonitorPage) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The values can be neither focused nor clicked into.
    for (QDoubleSpinBox* box : {ui->doubleSpinBox_Power, ui->doubleSpinBox_Frequency,
                                ui->doubleSpinBox_3, ui->doubleSpinBox_4, ui->doubleSpinBox_5}) {
        box->setFocusPolicy(Qt::NoFocus);
        // The editor is a child of the spin box and takes mouse events itself, so it needs its own
        // setting besides the focus policy.
        if (auto* edit = box->findChild<QLineEdit*>()) {
            edit->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    setFixedSize(size());
    setWindowTitle(tr("Monitor"));
    initConnect();
}

ButtonMonitorPage::~ButtonMonitorPage() {
    // Frees only the holder of pointers; the widgets belong to their Qt parents.
    delete ui;
}

void ButtonMonitorPage::initConnect() {
    statusLine() << "[" << __FILE__ << ":" << __LINE__ << "]"
                 << "ButtonMonitorPage initConnect";
    // The signal comes for accept, reject and done alike, and the result code is dropped. A second
    // call of initConnect would add a second connection and run the clean-up twice.
    connect(this, &QDialog::finished, this, [this](int) { onFinished(); });
}

// Undoes what opening the monitor starts: the controller's monitor, the data link and the
// plugin's modal-window count.
void ButtonMonitorPage::onFinished() {
    venkit::venKitInterface().commandCustomData(
        this, QString::fromLatin1(kPluginName),
        QJsonObject{{QStringLiteral("start_laserweld_monitor"), false}});
    venkit::venKitInterface().disconnectCorvaneData(QString::fromLatin1(kPluginName),
                                                    QStringLiteral("weld_monitor_data"), QString());
    venkit::ChangeModelWindowStatus(QString::fromLatin1(kPluginName), false);
    statusLine() << "[" << __FILE__ << ":" << __LINE__ << "]"
                 << "ChangeModelWindowStatus false";
}

void ButtonMonitorPage::onWelderStateChanged(const QVariant& value) {
    if (value.type() != QVariant::Map) {
        return;
    }
    const QVariantMap data = value.toMap();
    // A key absent from the map reads as 0, not as the previous value: a map with only
    // get_laser_power at 1500 shows 1500 and four zeros.
    const double dutyCycle = data.value(QStringLiteral("get_laser_dutycycle")).toDouble();
    const double frequency = data.value(QStringLiteral("get_laser_frequency")).toDouble();
    const double power = data.value(QStringLiteral("get_laser_power")).toDouble();
    const double weldSpeed = data.value(QStringLiteral("get_laser_weldspeed")).toDouble();
    const double wireSpeed = data.value(QStringLiteral("get_laser_wirespeed")).toDouble();
    ui->doubleSpinBox_Power->setValue(power);
    ui->doubleSpinBox_Frequency->setValue(frequency);
    ui->doubleSpinBox_3->setValue(dutyCycle);
    // Rows 4 and 5 are labelled wire speed and weld speed in retranslateUi; the assignment here
    // has to match.
    ui->doubleSpinBox_4->setValue(wireSpeed);
    ui->doubleSpinBox_5->setValue(weldSpeed);
}

// The constructor does not call this, so the frame keeps the look from setupUi until the owner
// does.
void ButtonMonitorPage::initStyle() {
    setPanelFrameStyle(ui->frame);
}
