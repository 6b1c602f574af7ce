#pragma once

#include "catalogue/Project.h"

#include <QLocale>
#include <QWidget>

class Fenn;
class Mono;
class ProjectLinkButton;
class TextBlock;
class ThumbnailView;

// One recent project: its picture with a status badge, its name, date and
// detail, and a button for each app that can open it. A project whose drive
// isn't connected is dimmed and can't be opened. Follows the model's
// installed apps; keeps nothing else.
class ProjectCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double radius = 12;
    static constexpr int inset = 14;
    static constexpr double nameSize = 14;
    static constexpr double dateSize = 9.5;

    ProjectCard(Project project, Fenn& fenn, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    const QList<ProjectLinkButton*>& linkButtons() const { return m_links; }
    const TextBlock& nameLabel() const { return *m_name; }
    const Mono& dateLabel() const { return *m_date; }
    const ThumbnailView& thumbnail() const { return *m_thumbnail; }
    // The card itself, then the link buttons that can open, in reading order.
    QList<QWidget*> focusStops() const;

    // The date, abbreviated in the locale's style without the time, then
    // " · " and the detail when there is one.
    static QString dateLine(double modified, const QString& detail, const QLocale& locale = QLocale());
    static QString abbreviatedDate(const QDate& date, const QLocale& locale);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return, Enter or Space on the focused card opens the project as its first usable link does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the model afresh: which link buttons can open.
    void refresh();

    Project m_project;
    Fenn& m_fenn;
    ThumbnailView* m_thumbnail;
    TextBlock* m_name;
    Mono* m_date;
    QList<ProjectLinkButton*> m_links;
};
