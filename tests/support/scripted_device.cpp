/*
 * Queues timed keys and hands them out from the front, so they arrive in script order whatever
 * their times; the building calls return the device so that they chain.
 */
#include "scripted_device.h"

ScriptedDevice::ScriptedDevice(std::vector<Key> script) {
    for (Key k : script)
        key(k);
}

ScriptedDevice& ScriptedDevice::key(Key k, std::uint64_t at_ms) {
    script_.push_back({k, at_ms});
    return *this;
}

ScriptedDevice& ScriptedDevice::keys(std::initializer_list<Key> ks) {
    for (Key k : ks)
        key(k);
    return *this;
}

ScriptedDevice& ScriptedDevice::text(std::string_view typed) {
    for (char c : typed)
        key(keys::ch(c));
    return *this;
}

ScriptedDevice& ScriptedDevice::line(std::string_view typed) {
    text(typed);
    return key(keys::enter);
}

Key ScriptedDevice::read_key() {
    // Noted before the empty check, so the wait that ends the run is recorded too.
    focus_at_keys_.push_back(screen_ != nullptr ? screen_->focus() : std::nullopt);
    if (keep_screens_ && screen_ != nullptr) screens_at_keys_.push_back(*screen_);
    if (script_.empty()) throw ProgramExit{script_ended};
    const Timed next = script_.front();
    script_.pop_front();
    // Waiting for a key that comes later lets the virtual time pass.
    if (next.at_ms > clock_ms_) clock_ms_ = next.at_ms;
    return next.key;
}

bool ScriptedDevice::key_ready() {
    // A screen polling for keys with nothing left to come would poll forever.
    if (script_.empty()) throw ProgramExit{script_ended};
    // A key at 500 with the clock at 300 becomes ready once pauses add 200.
    return script_.front().at_ms <= clock_ms_;
}

// n must be at least 1, for the remainder and for n - 1 alike. A forced 7 with n = 5 gives 2.
unsigned ScriptedRandom::below(unsigned n) {
    bounds.push_back(n);
    if (!forced_.empty()) {
        const unsigned v = forced_.front();
        forced_.pop_front();
        return v % n;
    }
    return std::uniform_int_distribution<unsigned>(0, n - 1)(generator_);
}
