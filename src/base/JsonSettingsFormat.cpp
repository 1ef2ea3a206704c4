#include "base/JsonSettingsFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cctype>
#include <climits>
#include <cmath>
#include <optional>

namespace pm {

namespace {

std::optional<QJsonObject> parseObject(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QVariant narrowed(const QVariant& v)
{
    // Most whole numbers were ints when stored.
    if (v.typeId() == QMetaType::LongLong && v.toLongLong() >= INT_MIN && v.toLongLong() <= INT_MAX)
        return v.toInt();
    return v;
}

// Qt's JSON reader turns every whole number into an integer, 2.0 included, so
// top-level numbers are read from their text: a fraction or an exponent makes
// a double. Runs only on text that already parsed as a JSON object.
class TopLevelReader {
public:
    explicit TopLevelReader(const QByteArray& text) : m_text(text) {}

    void read(QVariantMap& map)
    {
        skipSpace();
        ++m_pos; // '{'
        for (;;) {
            skipSpace();
            if (peek() != '"')
                return; // '}'
            const QByteArray keyText = span();
            const QString key = decode(keyText).toString();
            skipSpace();
            ++m_pos; // ':'
            skipSpace();
            const QVariant value = decode(span());
            if (value.isValid())
                map.insert(key, value);
            skipSpace();
            if (peek() == ',')
                ++m_pos;
        }
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    void skipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text.at(m_pos))))
            ++m_pos;
    }

    // The text of the next value: a string, an array or object with all it
    // holds, or a bare word (number, true, false, null).
    QByteArray span()
    {
        const qsizetype start = m_pos;
        int depth = 0;
        bool inString = false;
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text.at(m_pos);
            if (inString) {
                if (c == '\\')
                    ++m_pos;
                else if (c == '"')
                    inString = false;
                if (!inString && depth == 0)
                    return m_text.mid(start, ++m_pos - start);
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}') {
                if (depth == 0)
                    break; // the end of the enclosing object
                if (--depth == 0)
                    return m_text.mid(start, ++m_pos - start);
            } else if (depth == 0 && (c == ',' || std::isspace(static_cast<unsigned char>(c))))
                break;
        }
        return m_text.mid(start, m_pos - start);
    }

    static QVariant decode(const QByteArray& text)
    {
        const char first = text.isEmpty() ? '\0' : text.at(0);
        if (first == '-' || (first >= '0' && first <= '9')) {
            bool ok = false;
            if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
                const qlonglong n = text.toLongLong(&ok);
                if (ok)
                    return narrowed(n);
            }
            return text.toDouble();
        }
        const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
        const QJsonValue value = doc.array().at(0);
        if (value.isNull() || value.isUndefined())
            return {};
        return narrowed(value.toVariant());
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
};

// One JSON value as text, via a one-element array so that the Qt writer does
// the escaping.
QByteArray viaQtWriter(const QJsonValue& value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Numbers are written by hand: the Qt writer prints 2.0 as "2", which would
// read back as an integer.
std::optional<QByteArray> toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt; // JSON has no NaN or infinity
        QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        if (!text.contains('.') && !text.contains('e'))
            text += ".0";
        return text;
    }
    default:
        if (!value.isValid())
            return std::nullopt;
        return viaQtWriter(QJsonValue::fromVariant(value));
    }
}

} // namespace

std::optional<QVariantMap> readJsonSettings(const QByteArray& data)
{
    QVariantMap map;
    if (data.trimmed().isEmpty())
        return map;
    if (!parseObject(data))
        return std::nullopt;
    TopLevelReader(data).read(map);
    return map;
}

QByteArray writeJsonSettings(const QVariantMap& map)
{
    QByteArray out = "{";
    bool first = true;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto value = toJson(it.value());
        if (!value)
            continue;
        out += first ? "\n    " : ",\n    ";
        out += viaQtWriter(QJsonValue(it.key())) + ": " + *value;
        first = false;
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

} // namespace pm
