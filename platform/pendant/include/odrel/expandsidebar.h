#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QStackedLayout;

namespace odrel {

// The application's right expand side bar: keyed pages, one shown at a time.
class ExpandSideBar : public QWidget {
    Q_OBJECT
  public:
    explicit ExpandSideBar(QWidget* parent = nullptr);

    // False (refused) for a null widget or a key in use.
    bool addPage(QObject* owner, const QString& key, QWidget* widget);
    // Shows the page of key; false when there is none.
    bool switchTo(QObject* owner, const QString& key);

    QStringList pageKeys() const;
    QWidget* page(const QString& key) const;
    QString currentKey() const;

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
