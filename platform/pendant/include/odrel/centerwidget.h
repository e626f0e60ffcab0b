#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QStackedLayout;

namespace odrel {

// The application's centre area: one stacked page per key.
class CenterWidget : public QWidget {
    Q_OBJECT
  public:
    explicit CenterWidget(QWidget* parent = nullptr);

    // The widget becomes a page; false for a null widget or a key in use.
    bool addPage(QObject* owner, const QString& key, QWidget* widget);
    // Takes the page out; destroy false hands the widget back without a parent (the caller
    // keeps it). False when there is no such page.
    bool removeItem(QObject* owner, const QString& key, bool destroy);

    QStringList pageKeys() const;
    QWidget* page(const QString& key) const;
    QObject* pageOwner(const QString& key) const;

  private:
    struct Page {
        QString key;
        QPointer<QObject> owner;
        QPointer<QWidget> widget;
    };
    int find(const QString& key) const;

    QStackedLayout* m_stack;
    QVector<Page> m_pages;
};

}  // namespace odrel
