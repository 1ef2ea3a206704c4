#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace pm {

class PMText;

// A bare symbol button (no chrome) in a fixed frame; dims while pressed.
class PMSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    PMSymbolButton(const QString& symbol, double pointSize, QFont::Weight weight, const QColor& color, QSize frame,
        QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_pointSize;
    QFont::Weight m_weight;
    QColor m_color;
    QSize m_frame;
};

// The row shared by both steppers: minus, divider, value, divider, plus, on
// a rounded well 8 with a hairline border.
class PMStepperBase : public QWidget {
    Q_OBJECT
public:
    PMSymbolButton* minusButton() const { return m_minus; }
    PMSymbolButton* plusButton() const { return m_plus; }
    QString displayedText() const;
    // The range and step, for assistive technology's value interface.
    virtual double minimumValue() const = 0;
    virtual double maximumValue() const = 0;
    virtual double stepSize() const = 0;

protected:
    PMStepperBase(int minValueWidth, QWidget* parent);
    void setDisplayedText(const QString& text);
    virtual void stepBy(int direction) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    PMSymbolButton* m_minus;
    PMSymbolButton* m_plus;
    PMText* m_value;
};

// An integer stepper: each tap adds -step or +step and clamps into
// [lower, upper]. Sums are computed wide, so steps near the limits of int
// never overflow. A value outside the range is shown as it is until a tap.
class PMNumberStepper : public PMStepperBase {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    PMNumberStepper(int value, int lower, int upper, int step, const QString& suffix, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    double minimumValue() const override { return m_lower; }
    double maximumValue() const override { return m_upper; }
    double stepSize() const override { return m_step; }

    // The clamped result of one tap; pure, for callers and tests.
    static int stepped(int value, int lower, int upper, int delta);

signals:
    // Every change of value() ...
    void valueChanged(int value);
    // ... and, after it, only those the user made with a tap.
    void valueEdited(int value);

protected:
    void stepBy(int direction) override;

private:
    void refresh();

    int m_value;
    int m_lower;
    int m_upper;
    int m_step;
    QString m_suffix;
};

// A real-valued stepper shown through a printf-style format for one real
// ("%.1fs"). A format that is not exactly one floating conversion falls back
// to "%g" rather than reading arguments that are not there.
class PMDecimalStepper : public PMStepperBase {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    PMDecimalStepper(
        double value, double lower, double upper, double step, const QString& format, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double minimumValue() const override { return m_lower; }
    double maximumValue() const override { return m_upper; }
    double stepSize() const override { return m_step; }

    static double stepped(double value, double lower, double upper, double delta);
    static QString formatted(const QString& format, double value);

signals:
    void valueChanged(double value);

protected:
    void stepBy(int direction) override;

private:
    void refresh();

    double m_value;
    double m_lower;
    double m_upper;
    double m_step;
    QString m_format;
};

} // namespace pm
