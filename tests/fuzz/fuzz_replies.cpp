// The site's replies, as the launcher decodes them (UTF-8 unless the reply declares
// another charset): the check-in answer with the addresses it leads to and the published
// major version, and the news reply with its date.
#include "FuzzSupport.h"
#include "launcher/online/CheckIn.h"
#include "launcher/online/News.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromUtf8(FuzzBytes(data, size));

    const CheckInAnswer answer = ReadCheckInAnswer(reply);
    if (!answer.updateRulesUrl.isEmpty())
        MajorVersionUrl(answer.updateRulesUrl);
    WithoutCrLf(reply);

    if (const std::optional<NewsItem> news = SplitNewsReply(reply)) {
        if (const std::optional<QDateTime> date = NewsDateTime(news->date))
            NewsIsRead(*date, QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::UTC));
    }
    NewsDateTime(reply);
    return 0;
}
