#include "MarkupText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString fontStyle(const QString& attributes)
{
    static const QRegularExpression attribute(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"']+)))re");
    QStringList style;
    for (auto it = attribute.globalMatch(attributes); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1).toLower();
        const QString value = m.captured(2) + m.captured(3) + m.captured(4);
        if (name == "color")
            style << "color:" + value.toHtmlEscaped();
        else if (name == "size")
            style << "font-size:" + QString::number(value.toInt()) + "pt";
        else if (name == "face")
            style << "font-family:'" + value.toHtmlEscaped() + "'";
    }
    return style.join(';');
}

QString plainText(QString text)
{
    text.replace("&&", "&");
    return text.toHtmlEscaped();
}

} // namespace

QString markupToRichText(const QString& markup, bool blinkOn)
{
    QString html = "<span style=\"white-space:pre\">";
    QStringList open; // closing tags of the elements still open, innermost last
    qsizetype pos = 0;
    while (pos < markup.size()) {
        // A tag opens with "<" and a letter or "/"; any other "<" is text.
        static const QRegularExpression tagStart("<[A-Za-z/]");
        const qsizetype lt = markup.indexOf(tagStart, pos);
        const qsizetype gt = lt < 0 ? -1 : markup.indexOf('>', lt);
        if (gt < 0) {
            html += plainText(markup.mid(pos));
            break;
        }
        html += plainText(markup.mid(pos, lt - pos));
        pos = gt + 1;
        QString tag = markup.mid(lt + 1, gt - lt - 1).trimmed();
        const bool closing = tag.startsWith('/');
        if (closing)
            tag = tag.mid(1).trimmed();
        const QString name = tag.section(QRegularExpression(R"(\s+)"), 0, 0).toLower();
        const QString closer = name == "b" ? "</b>" : "</span>";
        if (name != "font" && name != "b" && name != "blink")
            continue;
        if (closing) {
            const qsizetype at = open.lastIndexOf(closer);
            if (at >= 0) {
                // Closing an outer element closes what was left open inside it.
                while (open.size() > at)
                    html += open.takeLast();
            }
            continue;
        }
        if (name == "font")
            html += "<span style=\"" + fontStyle(tag.mid(4)) + "\">";
        else if (name == "b")
            html += "<b>";
        else
            html += blinkOn ? "<span>" : "<span style=\"color:transparent\">";
        open << closer;
    }
    while (!open.isEmpty())
        html += open.takeLast();
    return html + "</span>";
}

bool markupBlinks(const QString& markup) { return markup.contains("<blink>", Qt::CaseInsensitive); }
