#pragma once
#include <QColor>
#include <QProgressBar>
#include <QWidget>

// The background of an input box: white, or the error colour of a refused value.
inline void setBackground(QWidget* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

inline QColor background(const QWidget* box) { return box->palette().color(QPalette::Base); }

// The colour of a gauge's filled part: green while an upload goes well, red once it failed.
inline void setBarColour(QProgressBar* bar, const QColor& colour)
{
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, colour);
    bar->setPalette(palette);
}
