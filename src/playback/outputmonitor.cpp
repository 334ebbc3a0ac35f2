#include "playback/outputmonitor.h"

#include <gst/gst.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tunvaro {

namespace {

struct Listed {
    SoundOutput output;
    GstDevice *device = nullptr; // held
};

struct Monitor {
    std::mutex mutex;
    bool engineStarted = false;
    bool wanted = false;
    bool started = false;
    // The list is told from the end of the monitor's start on: while it
    // starts, its providers add their outputs one by one, and each such
    // partial list would read as all there is.
    bool telling = false;
    quint64 serial = 0; // of the list told last
    std::vector<Listed> listed;
    QString chosen;
};

Monitor &monitor()
{
    static Monitor m;
    return m;
}

QString propertyText(const GstStructure *properties, const char *key)
{
    const GValue *value = properties ? gst_structure_get_value(properties, key) : nullptr;
    if (!value)
        return {};
    if (G_VALUE_HOLDS_STRING(value))
        return QString::fromUtf8(g_value_get_string(value));
    gchar *text = gst_value_serialize(value);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

SoundOutput outputOf(GstDevice *device)
{
    gchar *name = gst_device_get_display_name(device);
    const QString display = QString::fromUtf8(name);
    g_free(name);
    GstStructure *properties = gst_device_get_properties(device);
    QList<std::pair<QString, QString>> identifying;
    for (const char *key : SoundOutputIdKeys)
        identifying.append({ QLatin1String(key), propertyText(properties, key) });
    if (properties)
        gst_structure_free(properties);
    return { soundOutputId(display, identifying), soundOutputName(display) };
}

QList<SoundOutput> valuesOf(const std::vector<Listed> &listed)
{
    QList<SoundOutput> values;
    for (const Listed &l : listed)
        values.append(l.output);
    return values;
}

// Called with the lock held.
void add(Monitor &m, GstDevice *device)
{
    for (const Listed &l : m.listed) {
        if (l.device == device)
            return;
    }
    m.listed.push_back({ outputOf(device), GST_DEVICE(gst_object_ref(device)) });
}

void remove(Monitor &m, GstDevice *device)
{
    for (auto it = m.listed.begin(); it != m.listed.end(); ++it) {
        if (it->device == device) {
            gst_object_unref(it->device);
            m.listed.erase(it);
            return;
        }
    }
}

// The list as it is now, with its serial; called with the lock held, so
// that a newer list always has the higher serial.
std::pair<QList<SoundOutput>, quint64> toTell(Monitor &m)
{
    return { valuesOf(m.listed), ++m.serial };
}

// On whichever thread a provider tells of a change: the list is changed and,
// once the start-up's whole list was told, told at once, so no main loop is
// needed for the bus.
GstBusSyncReply onDevice(GstBus *, GstMessage *message, gpointer)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_DEVICE_ADDED && type != GST_MESSAGE_DEVICE_REMOVED) {
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    GstDevice *device = nullptr;
    if (type == GST_MESSAGE_DEVICE_ADDED)
        gst_message_parse_device_added(message, &device);
    else
        gst_message_parse_device_removed(message, &device);
    std::optional<std::pair<QList<SoundOutput>, quint64>> told;
    {
        Monitor &m = monitor();
        const std::lock_guard lock(m.mutex);
        if (type == GST_MESSAGE_DEVICE_ADDED)
            add(m, device);
        else
            remove(m, device);
        if (m.telling)
            told = toTell(m);
    }
    gst_object_unref(device);
    gst_message_unref(message);
    if (told)
        emit outputWatch().listed(told->first, told->second);
    return GST_BUS_DROP;
}

void runMonitor()
{
    // The monitor lives for the whole run: its bus tells of outputs added
    // and removed.
    GstDeviceMonitor *deviceMonitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(deviceMonitor, "Audio/Sink", nullptr);
    GstBus *bus = gst_device_monitor_get_bus(deviceMonitor);
    gst_bus_set_sync_handler(bus, onDevice, nullptr, nullptr);
    gst_object_unref(bus);
    // With no provider that answers, no output is listed: Automatic alone.
    // Once it has started, every provider has added what it found: the
    // first list told is the whole one.
    const bool running = gst_device_monitor_start(deviceMonitor);
    std::pair<QList<SoundOutput>, quint64> told;
    {
        Monitor &m = monitor();
        const std::lock_guard lock(m.mutex);
        if (running) {
            GList *devices = gst_device_monitor_get_devices(deviceMonitor);
            for (GList *d = devices; d; d = d->next)
                add(m, GST_DEVICE(d->data));
            g_list_free_full(devices, gst_object_unref);
        }
        m.telling = true;
        told = toTell(m);
    }
    emit outputWatch().listed(told.first, told.second);
}

void startWhenDue(bool engineStarted, bool wanted)
{
    Monitor &m = monitor();
    {
        const std::lock_guard lock(m.mutex);
        m.engineStarted = m.engineStarted || engineStarted;
        m.wanted = m.wanted || wanted;
        if (m.started || !m.engineStarted || !m.wanted)
            return;
        m.started = true;
    }
    // A provider may take its time to answer (a sound server's connection):
    // never on the thread that asks.
    std::thread(runMonitor).detach();
}

} // namespace

SoundOutputWatch &outputWatch()
{
    // Outlives every thread that tells.
    static SoundOutputWatch *watch = [] {
        auto *w = new SoundOutputWatch;
        QObject::connect(w, &SoundOutputWatch::wanted, [] { startWhenDue(false, true); });
        return w;
    }();
    return *watch;
}

void engineStartedForOutputs()
{
    startWhenDue(true, false);
}

QList<SoundOutput> listedOutputs()
{
    Monitor &m = monitor();
    const std::lock_guard lock(m.mutex);
    return valuesOf(m.listed);
}

void chooseOutput(const QString &id)
{
    Monitor &m = monitor();
    const std::lock_guard lock(m.mutex);
    m.chosen = id;
}

QString chosenOutput()
{
    Monitor &m = monitor();
    const std::lock_guard lock(m.mutex);
    return m.chosen;
}

void forgetChosenOutput(const QString &id)
{
    bool forgotten = false;
    {
        Monitor &m = monitor();
        const std::lock_guard lock(m.mutex);
        forgotten = !id.isEmpty() && m.chosen == id;
        if (forgotten)
            m.chosen.clear();
    }
    if (forgotten)
        emit outputWatch().gaveUp(id);
}

bool isListedOutput(const QString &id)
{
    Monitor &m = monitor();
    const std::lock_guard lock(m.mutex);
    return std::any_of(
        m.listed.begin(), m.listed.end(), [&id](const Listed &l) { return l.output.id == id; });
}

GstElement *makeChosenOutput(QString *id)
{
    GstDevice *device = nullptr;
    QString chosen;
    {
        Monitor &m = monitor();
        const std::lock_guard lock(m.mutex);
        if (m.chosen.isEmpty())
            return nullptr;
        for (const Listed &l : m.listed) {
            if (l.output.id == m.chosen) {
                device = GST_DEVICE(gst_object_ref(l.device));
                chosen = m.chosen;
                break;
            }
        }
    }
    if (!device)
        return nullptr;
    GstElement *sink = gst_device_create_element(device, nullptr);
    gst_object_unref(device);
    if (sink)
        *id = chosen;
    return sink;
}

bool outputMonitorStarted()
{
    Monitor &m = monitor();
    const std::lock_guard lock(m.mutex);
    return m.started;
}

} // namespace tunvaro
