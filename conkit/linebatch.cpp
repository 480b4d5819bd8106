// Lines made in place in a batch and handed to a file writer in whole blocks.
#include "conkit/linebatch.h"

#include <cstring>
#include <new>
#include <utility>

#include "conkit/ending.h"

namespace conkit {

void LineBatch::Release::operator()(char* p) const { ::operator delete[](p, std::align_val_t(4096)); }

LineBatch::LineBatch(bool every_block) : every_block_(every_block) {
  // Page-aligned, as the system copies whole pages fastest.
  data_.reset(new (std::align_val_t(4096)) char[file_buffer_size + line_room]);
}

LineBatch::~LineBatch() {
  if (fill_ == 0 || file_ == nullptr || !file_->is_open() || file_->error() != 0) return;
  file_->set_checked(false);
  file_->write(std::string_view(data_.get(), fill_));
}

void LineBatch::begin(TextWriter& file) {
  file_ = &file;
  fill_ = shown_ = 0;
  hand_over_at_ = dos_file_buffer;
}

void LineBatch::show_upto(std::size_t upto) {
  if (show_ && upto > shown_) show_(std::string_view(data_.get() + shown_, upto - shown_));
  shown_ = std::max(shown_, upto);
}

void LineBatch::show() { show_upto(fill_); }

void LineBatch::hand_over() {
  std::size_t whole = fill_ - fill_ % dos_file_buffer;
  bool checked = file_->checked();
  file_->set_checked(false);
  int code = file_->write(std::string_view(data_.get(), whole));
  file_->set_checked(checked);
  if (code != 0) {
    // Taking the lines one at a time, the writer met the failure with the line that
    // filled its buffer: the lines before that one had been taken (and shown).
    std::string_view taken(data_.get(), whole - 1);
    std::size_t last_end = taken.rfind('\n');
    if (last_end != std::string_view::npos) show_upto(last_end + 1);
    fill_ = shown_ = 0;
    if (checked) raise_runtime_error(code);
    return;
  }
  show_upto(whole);
  std::memmove(data_.get(), data_.get() + whole, fill_ - whole);
  fill_ -= whole;
  shown_ -= whole;
  if (!every_block_) hand_over_at_ = file_buffer_size;
}

int LineBatch::close() {
  show();
  std::string_view rest(data_.get(), std::exchange(fill_, 0));
  shown_ = 0;
  TextWriter& file = *std::exchange(file_, nullptr);
  file.set_checked(false);
  return file.close_after(rest);
}

}  // namespace conkit
