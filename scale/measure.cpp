#include "scale/measure.h"

#include "common/text.h"

namespace zorb {

// ---------------------------------------------------------------------------------------

void SampleAverage::Reset()
{
    m_sum = 0;
    m_count = 0;
    m_average = 0;
}

void SampleAverage::Add(int weight)
{
    m_sum += weight;
    ++m_count;
    m_average = int(RoundHalfEven(double(m_sum) / double(m_count)));
}

// ---------------------------------------------------------------------------------------

MeasureTexts MeasureTexts::Translated(const TranslateFn& translate)
{
    auto tr = [&](const char* key, const QString& def) {
        return translate ? translate(QString::fromLatin1(key), def) : def;
    };
    MeasureTexts t;
    t.caption = tr("merlegeles", QStringLiteral("Mérlegelés"));
    t.buttons = tr("merlegelesa", QStringLiteral("Mégsem|Átlag"));
    t.average1 = tr("merlegelesatlag1",
                    QStringLiteral("A súly még nem stabil.|Súly: %suly% kg|Átlag: %atlag% kg|"));
    t.average2 = tr("merlegelesatlag2",
                    QStringLiteral("Az eddigi mérések átlagát az Átlag gombbal veheti át."));
    return t;
}

// ---------------------------------------------------------------------------------------

Measurement::Measurement(Tserial& link, MeasureView* view) : m_link(link), m_view(view) {}

Measurement::~Measurement()
{
    if (m_running)
        m_link.EndMeasuring();
}

QString Measurement::PlaceholderValues(int weight, int average)
{
    return FormatWhole(weight) + QLatin1Char('|') + FormatWhole(average);
}

int Measurement::Measure(const QString& prompt, bool withPhotos)
{
    if (m_running)
        return 0;
    if (m_link.indicatorType() == IndicatorType::Nincs)
        return 0;

    m_running = true;
    // Without a valid weight the measurement starts from 0 kg.
    m_weightCleared = !m_link.valid();
    m_stableReached = false;
    m_stableWeight = 0;

    const MeasureTexts texts = MeasureTexts::Translated(m_translate);
    if (m_view) {
        m_view->Open(texts, prompt);
        m_dialogOpen = true;
        // The dialog's text starts from the reading its weight display shows: the weight
        // now (0 without a valid one) and no samples yet.
        m_view->ShowValues(m_link.valid() ? m_link.weight() : 0, 0);
    }

    m_measureStart = QDateTime::currentDateTime();
    m_photoList.clear();
    if (withPhotos)
        m_camera->Begin(m_measureStart);

    m_samples.Reset();
    m_link.BeginMeasuring(this);

    // Whatever happens below, the link stops measuring and the dialog goes away.
    struct Cleanup
    {
        Measurement& m;
        ~Cleanup()
        {
            if (m.m_running)
                m.m_link.EndMeasuring();
            m.closeDialog();
            m.m_running = false;
        }
    } cleanup{*this};

    int r = m_wait.WaitFor(m_link.timings().stableWaitMs);
    if (r == -1 && m_dialogOpen) {
        // No stable frame in time: the operator watches the weight and the average.
        // A stable frame closes the dialog by program (result 0).
        r = m_view->Run();
    }
    closeDialog();

    int result = 0;
    if (m_stableReached)
        result = m_stableWeight;
    else if (m_link.valid() && m_link.stable())
        result = m_link.weight(); // the last frame was stable (and is still current)
    else if (r == 2)
        result = m_samples.average();

    m_link.EndMeasuring();
    if (withPhotos)
        m_photoList = m_camera->Finish(m_measureStart);
    m_running = false;
    return result;
}

void Measurement::AddSample(int weight)
{
    if (m_weightCleared) {
        if (m_link.valid())
            m_weightCleared = false; // a frame came: its weight counts
        else
            weight = 0;
    }
    m_samples.Add(weight);
    if (m_dialogOpen)
        m_view->ShowValues(weight, m_samples.average());
}

void Measurement::StableReached()
{
    m_stableReached = true;
    m_stableWeight = m_link.weight();
    if (m_wait.waiting())
        m_wait.Signal(1);
    else if (m_dialogOpen)
        m_view->CloseByProgram();
}

void Measurement::closeDialog()
{
    if (m_dialogOpen) {
        m_dialogOpen = false;
        m_view->Close();
    }
}

} // namespace zorb
