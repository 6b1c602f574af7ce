#pragma once

#include "BundleIdentity.h"

#include <QWidget>

class QLabel;

// The app's one window: its name and version on its accent colour, and the
// URL it was last opened with.
class SampleWindow : public QWidget {
    Q_OBJECT

public:
    explicit SampleWindow(const BundleIdentity& identity, QWidget* parent = nullptr);

    void showUrl(const QString& url);
    // What the app shows while it finishes its work before quitting.
    void showSaving();

private:
    BundleIdentity m_identity;
    QLabel* m_url;
    QLabel* m_status;
};
