/*
 * Creates and owns the factory, handing it this builder as host and the stored progress callback.
 * The output folder is returned ending in "/".
 */
#include "corvantabuilder.h"

#include "u_factory.h"

namespace corvanta::site {

TCorvantaBuilder::TCorvantaBuilder() = default;
TCorvantaBuilder::~TCorvantaBuilder() = default;

IFactory *TCorvantaBuilder::GetFactory() const
{
    return m_factory.get();
}

QString TCorvantaBuilder::GetOutputFolder() const
{
    // For example, "out" becomes "out/", and "out/" stays as it is.
    return m_outputFolder.endsWith(u'/') ? m_outputFolder : m_outputFolder + u'/';
}

void TCorvantaBuilder::CreateFactory()
{
    m_factory.reset(); // the earlier factory goes before the new one reads anything
    m_factory = std::make_unique<TWebFactory>(this);
    m_factory->OnBuildProgress = m_onBuildProgress;
}

void TCorvantaBuilder::ReleaseLists()
{
    if (m_factory)
        m_factory->ReleaseLists();
}

}
