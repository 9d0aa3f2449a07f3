#include "tools/Generator.h"

#include "store/CatalogueFile.h"

#include <algorithm>
#include <iterator>
#include <random>

namespace canonix::tools {

using namespace canonix::store;

namespace {

// Uniform draws from std::mt19937 by rejection, so the same seed gives the
// same catalogue with every standard library.
class Random {
public:
    explicit Random(quint32 seed)
        : m_engine(seed)
    {
    }

    // A whole number in [0, n).
    quint32 below(quint32 n)
    {
        const quint64 range = quint64(1) << 32;
        const quint64 limit = range - range % n;
        quint64 x;
        do {
            x = quint64(m_engine());
        } while (x >= limit);
        return quint32(x % n);
    }
    // A whole number in [low, high].
    int between(int low, int high) { return low + int(below(quint32(high - low + 1))); }
    bool percent(int p) { return int(below(100)) < p; }
    template <typename T, size_t N> const T& pick(const T (&items)[N])
    {
        return items[below(quint32(N))];
    }

private:
    std::mt19937 m_engine;
};

// One character of a title: simplified and traditional forms and its
// pinyin, plain and with tone marks. No syllable is "yao" or "bao", so the
// planted terms never arise by chance.
struct Hanzi {
    const char16_t* simplified;
    const char16_t* traditional;
    const char* plain;
    const char16_t* toned;
};

const Hanzi kHanzi[] = {
    {u"本", u"本", "ben", u"běn"},     {u"草", u"草", "cao", u"cǎo"},
    {u"经", u"經", "jing", u"jīng"},   {u"论", u"論", "lun", u"lùn"},
    {u"方", u"方", "fang", u"fāng"},   {u"略", u"略", "lue", u"lüè"},
    {u"金", u"金", "jin", u"jīn"},     {u"匮", u"匱", "gui", u"guì"},
    {u"伤", u"傷", "shang", u"shāng"}, {u"寒", u"寒", "han", u"hán"},
    {u"温", u"溫", "wen", u"wēn"},     {u"病", u"病", "bing", u"bìng"},
    {u"条", u"條", "tiao", u"tiáo"},   {u"辨", u"辨", "bian", u"biàn"},
    {u"内", u"內", "nei", u"nèi"},     {u"外", u"外", "wai", u"wài"},
    {u"科", u"科", "ke", u"kē"},       {u"针", u"針", "zhen", u"zhēn"},
    {u"灸", u"灸", "jiu", u"jiǔ"},     {u"脉", u"脈", "mai", u"mài"},
    {u"诊", u"診", "zhen", u"zhěn"},   {u"医", u"醫", "yi", u"yī"},
    {u"案", u"案", "an", u"àn"},       {u"话", u"話", "hua", u"huà"},
    {u"妇", u"婦", "fu", u"fù"},       {u"人", u"人", "ren", u"rén"},
    {u"小", u"小", "xiao", u"xiǎo"},   {u"儿", u"兒", "er", u"ér"},
    {u"眼", u"眼", "yan", u"yǎn"},     {u"喉", u"喉", "hou", u"hóu"},
    {u"口", u"口", "kou", u"kǒu"},     {u"齿", u"齒", "chi", u"chǐ"},
    {u"养", u"養", "yang", u"yǎng"},   {u"生", u"生", "sheng", u"shēng"},
    {u"集", u"集", "ji", u"jí"},       {u"成", u"成", "cheng", u"chéng"},
    {u"千", u"千", "qian", u"qiān"},   {u"翼", u"翼", "yi", u"yì"},
    {u"心", u"心", "xin", u"xīn"},     {u"法", u"法", "fa", u"fǎ"},
    {u"正", u"正", "zheng", u"zhèng"}, {u"宗", u"宗", "zong", u"zōng"},
    {u"证", u"證", "zheng", u"zhèng"}, {u"治", u"治", "zhi", u"zhì"},
    {u"准", u"準", "zhun", u"zhǔn"},   {u"绳", u"繩", "sheng", u"shéng"},
    {u"汤", u"湯", "tang", u"tāng"},   {u"头", u"頭", "tou", u"tóu"},
    {u"歌", u"歌", "ge", u"gē"},       {u"诀", u"訣", "jue", u"jué"},
    {u"性", u"性", "xing", u"xìng"},   {u"赋", u"賦", "fu", u"fù"},
    {u"灵", u"靈", "ling", u"líng"},   {u"枢", u"樞", "shu", u"shū"},
    {u"素", u"素", "su", u"sù"},       {u"问", u"問", "wen", u"wèn"},
    {u"难", u"難", "nan", u"nàn"},     {u"编", u"編", "bian", u"biān"},
    {u"新", u"新", "xin", u"xīn"},     {u"注", u"注", "zhu", u"zhù"},
    {u"解", u"解", "jie", u"jiě"},     {u"真", u"真", "zhen", u"zhēn"},
    {u"传", u"傳", "chuan", u"chuán"}, {u"录", u"錄", "lu", u"lù"},
    {u"全", u"全", "quan", u"quán"},   {u"书", u"書", "shu", u"shū"},
    {u"图", u"圖", "tu", u"tú"},       {u"说", u"說", "shuo", u"shuō"},
    {u"气", u"氣", "qi", u"qì"},       {u"血", u"血", "xue", u"xuè"},
    {u"阴", u"陰", "yin", u"yīn"},     {u"阳", u"陽", "yang", u"yáng"},
    {u"五", u"五", "wu", u"wǔ"},       {u"行", u"行", "xing", u"xíng"},
    {u"明", u"明", "ming", u"míng"},   {u"理", u"理", "li", u"lǐ"},
    {u"精", u"精", "jing", u"jīng"},   {u"义", u"義", "yi", u"yì"},
    {u"补", u"補", "bu", u"bǔ"},       {u"遗", u"遺", "yi", u"yí"},
    {u"指", u"指", "zhi", u"zhǐ"},     {u"南", u"南", "nan", u"nán"},
};

struct Surname {
    const char* plain;
    const char16_t* simplified;
    const char16_t* traditional;
};

const Surname kSurnames[] = {
    {"Zhang", u"张", u"張"}, {"Wang", u"王", u"王"},  {"Li", u"李", u"李"},
    {"Liu", u"刘", u"劉"},   {"Chen", u"陈", u"陳"},  {"Yang", u"杨", u"楊"},
    {"Zhao", u"赵", u"趙"},  {"Huang", u"黄", u"黃"}, {"Zhou", u"周", u"周"},
    {"Wu", u"吴", u"吳"},    {"Xu", u"徐", u"徐"},    {"Sun", u"孙", u"孫"},
    {"Zhu", u"朱", u"朱"},   {"Ma", u"马", u"馬"},    {"Hu", u"胡", u"胡"},
    {"Guo", u"郭", u"郭"},   {"Lin", u"林", u"林"},   {"He", u"何", u"何"},
    {"Gao", u"高", u"高"},   {"Luo", u"罗", u"羅"},   {"Xue", u"薛", u"薛"},
    {"Ye", u"叶", u"葉"},    {"Fu", u"傅", u"傅"},    {"Tang", u"唐", u"唐"},
    {"Cheng", u"程", u"程"},
};

struct Dynasty {
    const char* name;
    const char16_t* hanzi;
    int from;
    int to;
};

const Dynasty kDynasties[] = {
    {"Han", u"汉", -206, 220},         {"Jin", u"晋", 266, 420},    {"Tang", u"唐", 618, 907},
    {"Song", u"宋", 960, 1279},        {"Yuan", u"元", 1271, 1368}, {"Ming", u"明", 1368, 1644},
    {"Qing", u"清", 1644, 1912},       {"Qing", u"清", 1644, 1912}, {"Qing", u"清", 1644, 1912},
    {"Republic", u"民国", 1912, 1949},
};

const char* const kWords[] = {
    "the",           "of",         "on",          "and",         "in",          "for",
    "with",          "a",          "treatise",    "classic",     "collection",  "formulas",
    "prescriptions", "disease",    "diseases",    "cold",        "damage",      "warm",
    "pulse",         "diagnosis",  "acupuncture", "moxibustion", "materia",     "medica",
    "herbs",         "children",   "women",       "eyes",        "throat",      "teeth",
    "commentary",    "annotated",  "edition",     "revised",     "compiled",    "physician",
    "dynasty",       "essentials", "cases",       "records",     "discussions", "theory",
    "practice",      "channels",   "points",      "needling",    "yin",         "yang",
    "five",          "phases",     "organs",      "viscera",     "qi",          "blood",
    "fluids",        "patterns",   "treatment",   "remedies",    "decoctions",  "pills",
    "powders",       "students",   "teaching",    "verses",      "rhymes",      "illustrated",
    "complete",      "book",       "volumes",     "chapters",    "author",      "experience",
    "school",        "tradition",  "early",       "later",       "widely",      "read",
    "influential",   "concise",    "detailed",    "earlier",     "works",       "preface",
    "printed",       "lost",       "surviving",   "copy",        "manuscript",  "library",
    "imperial",      "medical",    "bureau",      "golden",      "mirror",      "heat",
    "wind",          "dampness",   "spleen",      "stomach",     "kidney",      "liver",
    "lung",          "heart",      "fevers",      "epidemics",   "smallpox",    "childbirth",
};

const char* const kCountries[] = {"China", "China", "China", "China", "China", "China", "China",
                                  "China", "China", "China", "China", "China", "China", "China",
                                  "China", "China", "China", "Japan", "Japan", "Korea"};

const char* const kSources[] = {
    "Standard bibliographies of Chinese medical classics",
    "Union catalogue of Chinese medical books in libraries",
    "Catalogue of rare editions in the imperial collections",
    "Compiled from provincial gazetteers and private catalogues",
};

const char16_t* const kCategories[] = {
    u"Books Related to the Internal Classic 内经类(內經類)",
    u"Books Related to the Classic of Difficult Issues 难经类(難經類)",
    u"Books Related to Cold Damage and the Golden Cabinet 伤寒金匮类(傷寒金匱類)",
    u"Books Related to Diagnostics 诊法类(診法類)",
    u"Books Related to Materia Medica 本草类(本草類)",
    u"Books Related to Formularies 方书类(方書類)",
    u"Books Related to Acupuncture and Moxibustion 针灸类(針灸類)",
    u"Books Related to Warm Diseases 温病类(溫病類)",
    u"Books Related to Internal Medicine 内科类(內科類)",
    u"Books Related to External Medicine 外科类(外科類)",
    u"Books Related to Gynaecology and Obstetrics 妇产科类(婦產科類)",
    u"Books Related to Paediatrics 儿科类(兒科類)",
    u"Books Related to Ophthalmology 眼科类(眼科類)",
    u"Books Related to Throat, Mouth and Teeth 咽喉口齿类(咽喉口齒類)",
    u"Books Related to Health Preservation 养生类(養生類)",
    u"Books Related to Case Records and Discussions 医案医话类(醫案醫話類)",
    u"Books Related to Medical History 医史类(醫史類)",
    u"Books Related to Comprehensive Works 综合类(綜合類)",
    u"Books Related to Orthopaedics and Traumatology 骨伤科类(骨傷科類)",
    u"Books Related to Pulse Studies 脉学类(脈學類)",
};
constexpr int kCategoryCount = int(std::size(kCategories));
constexpr int kTenPercent = 5; // Formularies

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

QString capitalized(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// A run of Chinese text: characters of the title table with the odd comma,
// ended by a full stop.
QString chineseSentence(Random& random, int length)
{
    QString out;
    for (int i = 0; i < length; ++i) {
        out += text(random.pick(kHanzi).simplified);
        if (i + 2 < length && random.percent(12))
            out += QChar(0xFF0C); // ，
    }
    out += QChar(0x3002); // 。
    return out;
}

QString englishSentence(Random& random, int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QLatin1String(random.pick(kWords));
    return capitalized(list.join(QLatin1Char(' '))) + QLatin1Char('.');
}

struct Title {
    QString headline;    // zd11
    QString simplified;  // zd1
    QString traditional; // zd12
    QString pinyin;      // zd2
};

// "Pinyin Words 汉字" of 4 to 20 characters, now and then Chinese alone;
// `planted` words (pinyin, simplified, traditional, toned) come last.
Title makeTitle(Random& random, const Hanzi* planted)
{
    while (true) {
        const bool chineseOnly = !planted && random.percent(10);
        // Planted words start a pinyin word of their own: an even count before them.
        const int count = chineseOnly ? random.between(4, 6)
                          : planted   ? 2 * random.between(0, 1)
                                      : random.between(2, 4);
        std::vector<const Hanzi*> chars;
        for (int i = 0; i < count; ++i)
            chars.push_back(&random.pick(kHanzi));
        if (planted) {
            chars.push_back(&planted[0]);
            chars.push_back(&planted[1]);
        }
        Title t;
        QStringList plainWords;
        QStringList tonedWords;
        for (size_t i = 0; i < chars.size(); i += 2) {
            QString plain = QLatin1String(chars[i]->plain);
            QString toned = text(chars[i]->toned);
            if (i + 1 < chars.size()) {
                plain += QLatin1String(chars[i + 1]->plain);
                toned += text(chars[i + 1]->toned);
            }
            plainWords << capitalized(plain);
            tonedWords << capitalized(toned);
        }
        for (const Hanzi* h : chars) {
            t.simplified += text(h->simplified);
            t.traditional += text(h->traditional);
        }
        t.pinyin = tonedWords.join(QLatin1Char(' '));
        t.headline = chineseOnly
                         ? t.simplified
                         : plainWords.join(QLatin1Char(' ')) + QLatin1Char(' ') + t.simplified;
        if (t.headline.size() >= 4 && t.headline.size() <= 20)
            return t;
    }
}

// An English title line, then sentences in English and Chinese, some on
// lines of their own, cut to a length of 100 to 600 characters.
QString makeAnnotation(Random& random)
{
    const int length = random.between(100, 600);
    QStringList titleWords;
    const int titleLength = random.between(3, 8);
    for (int i = 0; i < titleLength; ++i) {
        const QString w = QLatin1String(random.pick(kWords));
        titleWords << (w.size() > 3 || i == 0 ? capitalized(w) : w);
    }
    QString out = titleWords.join(QLatin1Char(' ')) + QLatin1Char('\n');
    const bool mostlyChinese = random.percent(25);
    while (out.size() < length) {
        if (mostlyChinese ? random.percent(80) : random.percent(15))
            out += chineseSentence(random, random.between(6, 24));
        else
            out += englishSentence(random, random.between(6, 16));
        out += random.percent(20) ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    out.truncate(length);
    return out;
}

} // namespace

QString planted::tenPercentCategory()
{
    return text(kCategories[kTenPercent]);
}

QStringList generatedCategoryNames()
{
    QStringList names;
    for (const char16_t* c : kCategories)
        names << text(c);
    return names;
}

GeneratedTables generateTables(int entries, quint32 seed)
{
    static const Hanzi kJiyao[] = {{u"辑", u"輯", "ji", u"jí"}, {u"要", u"要", "yao", u"yào"}};
    static const Hanzi kMibao[] = {{u"秘", u"秘", "mi", u"mì"}, {u"宝", u"寶", "bao", u"bǎo"}};

    Random random(seed);
    GeneratedTables out{Table(names::categoryTable, names::categoryColumns()),
                        Table(names::entryTable, names::entryColumns())};
    const QStringList categories = generatedCategoryNames();
    for (int i = 0; i < kCategoryCount; ++i)
        out.categories.appendRow({QString::number(i + 1), categories[i]});

    // The entries that carry the rare term: three in the title, two in the
    // annotation.
    std::vector<int> rare;
    while (int(rare.size()) < std::min(entries, 5)) {
        const int row = int(random.below(quint32(entries)));
        if (std::find(rare.begin(), rare.end(), row) == rare.end())
            rare.push_back(row);
    }
    auto rareRole = [&rare](int row) {
        const auto it = std::find(rare.begin(), rare.end(), row);
        return it == rare.end() ? 0 : (it - rare.begin() < 3 ? 1 : 2);
    };

    const QStringList columns = names::entryColumns();
    auto at = [&columns](const char* name) { return size_t(columns.indexOf(QLatin1String(name))); };
    for (int r = 0; r < entries; ++r) {
        Row row(size_t(columns.size()));
        const int role = rareRole(r);
        const Hanzi* plantedTitle =
            role == 1 ? kMibao : (role == 0 && random.percent(20) ? kJiyao : nullptr);
        const Title title = makeTitle(random, plantedTitle);

        // Categories: one in ten lists the formularies; every list has one
        // to three categories, the first of them is the entry's own (hy).
        std::vector<int> cats;
        if (random.percent(10))
            cats.push_back(kTenPercent);
        auto otherCategory = [&] {
            while (true) {
                const int c = int(random.below(kCategoryCount));
                if (c != kTenPercent && std::find(cats.begin(), cats.end(), c) == cats.end())
                    return c;
            }
        };
        if (cats.empty() || random.percent(30))
            cats.push_back(otherCategory());
        if (random.percent(8))
            cats.push_back(otherCategory());
        if (cats.size() > 1 && random.percent(50))
            std::swap(cats[0], cats[1]);
        QStringList list;
        for (const int c : cats)
            list << categories[c];

        const Dynasty& dynasty = random.pick(kDynasties);
        const Surname& surname = random.pick(kSurnames);
        const int givenLength = random.between(1, 2);
        QString givenPlain, givenSimplified, givenTraditional;
        for (int i = 0; i < givenLength; ++i) {
            const Hanzi& h = random.pick(kHanzi);
            givenPlain += QLatin1String(h.plain);
            givenSimplified += text(h.simplified);
            givenTraditional += text(h.traditional);
        }
        const bool noAuthor = random.percent(3);
        QString year;
        if (random.percent(60)) {
            const int y = random.between(std::max(dynasty.from, 1), dynasty.to);
            year = QString::number(y);
        } else {
            year = QStringLiteral("%1 dynasty (%2–%3)")
                       .arg(QLatin1String(dynasty.name))
                       .arg(dynasty.from < 0 ? QStringLiteral("%1 BC").arg(-dynasty.from)
                                             : QString::number(dynasty.from))
                       .arg(dynasty.to);
        }
        QString annotation = makeAnnotation(random);
        if (role == 2) {
            // In front, cut back to the drawn length.
            const qsizetype length = annotation.size();
            annotation.prepend(QStringLiteral("The MiBao 秘宝: "));
            annotation.truncate(length);
        }

        row[at("id")] = QString::number(r + 1);
        row[at("hy")] = list.first();
        row[at("zd1")] = title.simplified;
        row[at("zd2")] = title.pinyin;
        if (!random.percent(1))
            row[at("zd3")] = QLatin1String(dynasty.name) + QLatin1Char(' ') + text(dynasty.hanzi);
        if (!noAuthor) {
            row[at("zd4")] = QStringLiteral("%1 %2 (%3)")
                                 .arg(QLatin1String(surname.plain), capitalized(givenPlain),
                                      QLatin1String(dynasty.name));
            row[at("zd8")] = text(surname.simplified) + givenSimplified;
            row[at("zd9")] = text(surname.traditional) + givenTraditional;
        }
        if (!random.percent(2))
            row[at("zd5")] = year;
        row[at("zd6")] = QLatin1String(random.pick(kCountries));
        if (!random.percent(2) || role == 2)
            row[at("zd7")] = annotation;
        row[at("zd10")] = QLatin1String(random.pick(kSources));
        row[at("zd11")] = title.headline;
        row[at("zd12")] = title.traditional;
        row[at("zd13")] = list.join(QStringLiteral("; "));
        out.entries.appendRow(row);
    }
    return out;
}

bool generateCatalogueFile(const QString& path, int entries, quint32 seed,
                           const QByteArray& password, QString* error)
{
    const GeneratedTables tables = generateTables(entries, seed);
    return writeCatalogueFile(path, password, tables.categories, tables.entries, error);
}

} // namespace canonix::tools
