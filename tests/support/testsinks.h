#pragma once

#include <QtTest>

#include <gst/gst.h>

#include <map>
#include <mutex>

// Sound outputs of the tests' own, registered in this process under a
// factory name the engine can be told to use (PlaybackPipeline::
// setOutputLookup): fakesinks that play in real time, as a real output does
// (a fakesink left to itself runs a file through at once and has ended it
// before a test can ask whether it plays), whose state changes may go
// through a function of the test's, which calls fakesink's own
// (fakeSinkChangeState) when it lets a change through.
namespace tunvaro::test {

using ChangeState = GstStateChangeReturn (*)(GstElement *, GstStateChange);
using SinkMade = void (*)(GstElement *);

struct TestSinkHooks {
    ChangeState changeState = nullptr;
    SinkMade made = nullptr;
};

inline std::map<GType, TestSinkHooks> &testSinkHooks()
{
    static std::map<GType, TestSinkHooks> hooks;
    return hooks;
}

inline GstElementClass *&fakeSinkClass()
{
    static GstElementClass *parent = nullptr;
    return parent;
}

inline GstStateChangeReturn fakeSinkChangeState(GstElement *element, GstStateChange transition)
{
    return fakeSinkClass()->change_state(element, transition);
}

// Registers factory as such a sink; changeState and made (either may be
// null) are called for each state change and each new sink.
inline void registerTestSink(
    const char *factory, const char *typeName, ChangeState changeState, SinkMade made)
{
    GstElement *fakesink = gst_element_factory_make("fakesink", nullptr);
    QVERIFY(fakesink);
    const GType parent = G_OBJECT_TYPE(fakesink);
    gst_object_unref(gst_object_ref_sink(fakesink));
    GTypeQuery sizes;
    g_type_query(parent, &sizes);
    GTypeInfo info {};
    info.class_size = static_cast<guint16>(sizes.class_size);
    info.instance_size = static_cast<guint16>(sizes.instance_size);
    info.class_init = [](gpointer type, gpointer) {
        fakeSinkClass() = GST_ELEMENT_CLASS(g_type_class_peek_parent(type));
        if (ChangeState change = testSinkHooks()[G_TYPE_FROM_CLASS(type)].changeState)
            GST_ELEMENT_CLASS(type)->change_state = change;
    };
    info.instance_init = [](GTypeInstance *instance, gpointer type) {
        g_object_set(instance, "sync", TRUE, nullptr);
        if (SinkMade made = testSinkHooks()[G_TYPE_FROM_CLASS(type)].made)
            made(GST_ELEMENT(instance));
    };
    const GType type = g_type_register_static(parent, typeName, &info, GTypeFlags(0));
    testSinkHooks()[type] = { changeState, made };
    QVERIFY(gst_element_register(nullptr, factory, GST_RANK_NONE, type));
}

} // namespace tunvaro::test
