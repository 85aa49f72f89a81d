// The terminal device's face to the console; its work is done by the Impl
// (device_impl.h) in the files named there.
#include "terminal/terminal_device.h"

#include "device_impl.h"

TerminalDevice::TerminalDevice(TerminalOptions options) : impl_(std::make_unique<Impl>(options)) {}
TerminalDevice::~TerminalDevice() = default;

int TerminalDevice::finish(int status) {
    return impl_->finish(status);
}
void TerminalDevice::attach(const Screen& screen) {
    impl_->attach(screen);
}
bool TerminalDevice::monochrome() const {
    return impl_->monochrome();
}
void TerminalDevice::present() {
    impl_->present();
}
void TerminalDevice::wrote(std::size_t characters) {
    impl_->wrote(characters);
}
Key TerminalDevice::read_key() {
    return impl_->read_key();
}
bool TerminalDevice::key_ready() {
    return impl_->key_ready();
}
void TerminalDevice::pause(unsigned ms) {
    impl_->pause(std::chrono::milliseconds(ms));
}
void TerminalDevice::bell() {
    beep();
}
bool TerminalDevice::decorations_at_once() const {
    return impl_->decorations_at_once();
}
