#pragma once

#include <QToolButton>

// A tool-bar button of the screens: flat, bold navy caption under its picture.
// Read-only mode recognises tool-bar buttons by this exact class.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(const QString &name, const QString &caption, QWidget *parent = nullptr);
};
