#pragma once

// The TCP weight server: other programs on the network ask it for the current weight, for a
// drying calculation, or give it a message to show. Non-blocking, on the user-interface
// thread like the serial events. Each read event of a connection is one request, taken
// whole; answers are plain text without a line end.
//
//   "M"       -> elotag + weight + "S" when stable; "HI" when the weight is invalid or the
//                indicator has been silent for 3 s
//   "V|..."   -> the name=value items with elorosta, rosta, vizelvonas and tiszta set from
//                the drying calculation of netto, cikkid, szaritalg, szemet and viz, joined
//                by '|' with a trailing '|'
//   "SM|text" -> the text is shown (as plain text), answer "OK"
//   other     -> no answer
//
// Limits that keep one client from hurting the others: a request larger than
// maxRequestBytes closes its connection; beyond maxClients new connections are closed at
// once; a connection that sends nothing for idleMs is closed, and so is one that leaves
// more than maxRequestBytes of answers unread.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zorb {

class IniFile;
class Tserial;

// Section "net" of zorbp.ini.
struct WeightServerConfig
{
    bool on = false; // on = "1"
    int port = 7807; // port
    QString elotag; // elotag: put before the weight of an "M" answer
    QString bind; // bind: one local address to listen on (empty: all)
    int maxClients = 64; // maxclients
    int maxRequestBytes = 64 * 1024; // maxrequest
    int idleMs = 60000; // idle (seconds in the file)
};
WeightServerConfig ReadWeightServerConfig(const IniFile& ini, const QString& section = QStringLiteral("net"));

// The results of a drying calculation for a "V|" request.
struct DryingAnswer
{
    int elorosta = 0;
    int rosta = 0;
    int vizelvonas = 0;
    int tiszta = 0;
};

// What the server reads of the scale.
struct ServedWeight
{
    bool valid = false;
    bool stable = false;
    int weight = 0;
    qint64 msSinceFrame = -1; // -1: no frame yet
};

class TWeightServer : public QObject
{
    Q_OBJECT
public:
    using ReadingFn = std::function<ServedWeight()>;
    using DryingFn =
        std::function<DryingAnswer(int netto, int cikkid, int szaritalg, double szemet, double viz)>;
    using MessageFn = std::function<void(const QString& text)>;

    explicit TWeightServer(QObject* parent = nullptr);
    ~TWeightServer() override;

    void setReading(ReadingFn fn) { m_reading = std::move(fn); }
    // Reads the weight of the link.
    void readFrom(const Tserial& link);
    void setDrying(DryingFn fn) { m_drying = std::move(fn); }
    void setMessage(MessageFn fn) { m_message = std::move(fn); }

    // Listens as configured; false when it cannot (the reason in errorText()).
    bool Start(const WeightServerConfig& config);
    void Stop();
    bool isListening() const;
    quint16 serverPort() const;
    QString errorText() const { return m_error; }
    int clientCount() const { return int(m_clients.size()); }
    const WeightServerConfig& config() const { return m_config; }

    // The answer to one request (empty: none).
    QString Answer(const QString& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onIdleCheck();
    QString answerM() const;
    QString answerV(const QString& items) const;

    WeightServerConfig m_config;
    QTcpServer* m_server = nullptr;
    QTimer* m_idleTimer = nullptr;
    QHash<QTcpSocket*, qint64> m_clients; // socket -> last activity (ms on m_clock)
    ReadingFn m_reading;
    DryingFn m_drying;
    MessageFn m_message;
    QString m_error;
};

} // namespace zorb
