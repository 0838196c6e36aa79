/*
 * Tests TcpConnection against a RecorderSim started with its /closed path set to close the
 * connection. Each test connects, sends a request or none, and checks what Connect, Receive,
 * WaitReadable and Close return. Receive gives the count of bytes read, 0 once the peer has
 * closed, and -1 when the receive wait of about five seconds passes or a CancelSignal is raised.
 * The timing bounds leave slack for a loaded machine.
 */
#include "TcpConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "CancelSignal.h"
#include "LoopbackPorts.h"
#include "RecorderSim.h"
#include "WinsockSession.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Send may take fewer bytes than offered, so the rest goes in further calls; any result below 1
// counts as failure.
bool SendAll(TcpConnection& connection, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const int result = connection.Send(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (result < 1)
            return false;
        sent += result;
    }
    return true;
}

class TcpConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim_ = new RecorderSim({L"--fault", L"/closed=close"}); }
    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sim_->IsRunning()) << sim_->StartError(); }

    static RecorderSim* sim_;
    WinsockSession winsock_;
};

RecorderSim* TcpConnectionTest::sim_ = nullptr;

} // namespace

TEST_F(TcpConnectionTest, ExchangesBytesAndSeesTheRecorderClose)
{
    TcpConnection connection;
    ASSERT_TRUE(connection.Connect(L"127.0.0.1", sim_->Port()));
    ASSERT_TRUE(SendAll(connection, "GET /dvr/brief.xml HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string answer;
    char piece[7];
    int received;
    // Pieces smaller than the answer: Receive never returns more than asked.
    while ((received = connection.Receive(piece, sizeof(piece))) > 0) {
        EXPECT_LE(received, 7);
        answer.append(piece, received);
    }
    EXPECT_EQ(0, received);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(std::string::npos, answer.find("<DVR><Brief><Host Name="));
    // The end of the connection stays readable.
    EXPECT_TRUE(connection.WaitReadable(0));
    EXPECT_EQ(0, connection.Receive(piece, sizeof(piece)));
    // Close returns 0 and can be called again on a connection already closed.
    EXPECT_EQ(0, connection.Close());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(0, connection.Close());
}

TEST_F(TcpConnectionTest, ConnectsByName)
{
    TcpConnection connection;
    EXPECT_TRUE(connection.Connect(L"localhost", sim_->Port()));
    // Only the port's low 16 bits count.
    TcpConnection wrapped;
    // 0x10000 added to the port leaves its low 16 bits unchanged, so this reaches the same port.
    EXPECT_TRUE(wrapped.Connect(L"127.0.0.1", sim_->Port() + 0x10000));
}

TEST_F(TcpConnectionTest, RefusedPortFailsPromptly)
{
    TcpConnection connection;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection.Connect(L"127.0.0.1", UnusedLoopbackPort()));
    // Windows retries a refused connect for up to about two seconds; Wine
    // fails at once.
    EXPECT_LT(Seconds(start), 3.0);
    // Close after a failed connect leaves the connection closed.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
}

TEST_F(TcpConnectionTest, UnresolvableNameMakesNoSocket)
{
    // A label over 63 characters cannot be put in a query, so resolving it
    // fails without sending anything anywhere.
    const WideString name = WideString(std::string(70, 'n').c_str()).Concat(L".invalid");
    const WideString empty;
    for (const WideString* host : {&name, &empty}) {
        TcpConnection connection;
        EXPECT_FALSE(connection.Connect(*host, 80));
        EXPECT_FALSE(connection.IsOpen());
        // Close on a connection that never opened still returns 0.
        EXPECT_EQ(0, connection.Close());
    }
}

TEST_F(TcpConnectionTest, SilentRecorderGivesMinusOneAfterTheReceiveWait)
{
    // The stand-in waits for a request that never comes.
    TcpConnection connection;
    ASSERT_TRUE(connection.Connect(L"127.0.0.1", sim_->Port()));
    char byte;
    const auto start = std::chrono::steady_clock::now();
    // The -1 comes only after about five seconds, the receive wait.
    EXPECT_EQ(-1, connection.Receive(&byte, 1));
    EXPECT_GT(Seconds(start), 4.9);
    EXPECT_LT(Seconds(start), 6.5);
}

TEST_F(TcpConnectionTest, ClosedConnectionGivesZero)
{
    TcpConnection connection;
    ASSERT_TRUE(connection.Connect(L"127.0.0.1", sim_->Port()));
    ASSERT_TRUE(SendAll(connection, "GET /closed HTTP/1.1\r\n\r\n"));
    char byte;
    const auto start = std::chrono::steady_clock::now();
    // The close is seen within a second, not after the receive wait.
    EXPECT_EQ(0, connection.Receive(&byte, 1));
    EXPECT_LT(Seconds(start), 1.0);
}

TEST_F(TcpConnectionTest, WaitReadableBothWays)
{
    TcpConnection connection;
    ASSERT_TRUE(connection.Connect(L"127.0.0.1", sim_->Port()));
    auto start = std::chrono::steady_clock::now();
    // No request was sent, so nothing arrives and WaitReadable gives false once its 1000000 wait,
    // about a second, has passed.
    EXPECT_FALSE(connection.WaitReadable(1000000));
    EXPECT_GT(Seconds(start), 0.95);
    EXPECT_LT(Seconds(start), 1.6);

    ASSERT_TRUE(SendAll(connection, "GET /dvr/brief.xml HTTP/1.1\r\n\r\n"));
    // Let the answer arrive, so that it is waiting when asked.
    char byte;
    ASSERT_EQ(1, connection.Receive(&byte, 1));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(connection.WaitReadable(1000000));
    EXPECT_LT(Seconds(start), 0.3);
    // The answer starts with HTTP and H was read above, so the next byte is T; the comma
    // expression reads into byte before comparing it.
    EXPECT_EQ('T', (connection.Receive(&byte, 1), byte));
}

TEST_F(TcpConnectionTest, RaisedSignalAbandonsWaitsPromptly)
{
    CancelSignal cancel;
    TcpConnection connection(&cancel);
    ASSERT_TRUE(connection.Connect(L"127.0.0.1", sim_->Port()));
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.Raise();
    });
    char byte;
    const auto start = std::chrono::steady_clock::now();
    // Receive returns -1 when the signal is raised, far sooner than the receive wait.
    EXPECT_EQ(-1, connection.Receive(&byte, 1));
    raiser.join();
    // Raised at 0.3 s; slack for a loaded machine, far from the 5 s wait.
    EXPECT_GT(Seconds(start), 0.25);
    EXPECT_LT(Seconds(start), 0.8);
    // Once the signal is raised, WaitReadable returns false at once, still inside the same 0.8
    // second bound.
    EXPECT_FALSE(connection.WaitReadable(1000000));
    EXPECT_LT(Seconds(start), 0.8);

    // Raised before the connect: nothing is connected.
    TcpConnection later(&cancel);
    // The signal is still raised, so this connect fails; after Reset the same object connects.
    EXPECT_FALSE(later.Connect(L"127.0.0.1", sim_->Port()));
    cancel.Reset();
    EXPECT_TRUE(later.Connect(L"127.0.0.1", sim_->Port()));
}
