// Text values: every text the program handles is a byte string in code page
// 437 of at most 255 characters. Building a longer one keeps its first 255;
// nothing ever fails because a text grew too long.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

class Text {
  public:
    static constexpr std::size_t max_length = 255;

    Text() = default;
    Text(std::string_view bytes) : bytes_(bytes.substr(0, max_length)) {}
    Text(const char* bytes) : Text(std::string_view(bytes)) {}

    Text& operator+=(std::string_view more) {
        bytes_.append(more.substr(0, max_length - bytes_.size()));
        return *this;
    }
    Text& operator+=(char c) { return *this += std::string_view(&c, 1); }
    friend Text operator+(Text a, std::string_view b) { return a += b; }

    std::string_view view() const { return bytes_; }
    operator std::string_view() const { return bytes_; }
    const std::string& str() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }
    void pop_back() {
        if (!bytes_.empty()) bytes_.pop_back();
    }

    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.bytes_; }

  private:
    std::string bytes_;
};
