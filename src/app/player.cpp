#include "app/player.h"

namespace tunvaro {

Player::Player(Form1Services services, QObject *parent)
    : QObject(parent)
    , m_form(std::make_unique<Form1>(std::move(services)))
    , m_device(*m_form)
    , m_details(*m_form)
{
}

Player::~Player() = default;

} // namespace tunvaro
