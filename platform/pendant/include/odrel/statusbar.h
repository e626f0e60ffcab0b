#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;

namespace odrel {

// The application's status bar: a row of keyed items that starts with the stretch item
// stretchKey().
class StatusBar : public QWidget {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    static QString stretchKey() { return QStringLiteral("kiremo.body.statuspage.wgtStrech2"); }

    // Places widget right before the item beforeKey; false for a null widget, a key in use or
    // an unknown beforeKey.
    bool addBeforeItem(QObject* owner, const QString& key, const QString& beforeKey,
                       QWidget* widget);

    // Keys from left to right, the stretch item included.
    QStringList itemKeys() const;
    QWidget* item(const QString& key) const;

  private:
    struct Item {
        QString key;
        QPointer<QObject> owner;
        QPointer<QWidget> widget;  // null for the stretch item
    };
    int find(const QString& key) const;
    void dropDeleted();

    QHBoxLayout* m_row;
    QSpacerItem* m_stretch;
    QVector<Item> m_items;
};

}  // namespace odrel
