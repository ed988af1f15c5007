// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// What the displays show after each connection event: the labels of the large display,
// which a disconnection empties, and the last visit, which it keeps until the next
// client is accepted.

#include "TestSupport.h"

#include "request/DisplayState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using www::DisplayState;
using www::DisplayVisit;

namespace www {

void PrintTo(const DisplayVisit &visit, std::ostream *os)
{
    *os << "{\"" << visit.client.toStdString() << "\", \"" << visit.request.toStdString()
        << "\", \"" << visit.outcome.toStdString() << "\", " << (visit.ended ? "ended" : "open")
        << '}';
}

} // namespace www

namespace {

enum class Event { Accept, Request, Outcome, Disconnect };

struct Step
{
    Event event;
    QByteArray text;    // the client, the target or the outcome
    DisplayVisit visit; // the last visit afterwards
    // The three lower labels afterwards: client, request, response.
    QByteArray client;
    QByteArray request;
    QByteArray response;
};

struct VisitCase
{
    const char *name;
    std::vector<Step> steps;
};

const QByteArray kA = "10.0.0.2";
const QByteArray kB = "10.0.0.3";
const QByteArray kTarget = "fussball.de/bundesliga/tabelle.txt";

const VisitCase kVisitCases[] = {
    {"aVisitStaysAfterTheClientHasGone",
     {
         {Event::Accept, kA, {kA, "", "", false}, kA, ".", "."},
         {Event::Request, kTarget, {kA, kTarget, "", false}, kA, kTarget, "."},
         {Event::Outcome, "not found", {kA, kTarget, "not found", false}, kA, kTarget, "not found"},
         {Event::Disconnect, "", {kA, kTarget, "not found", true}, "", "", ""},
     }},
    {"theNextAcceptClearsIt",
     {
         {Event::Accept, kA, {kA, "", "", false}, kA, ".", "."},
         {Event::Request, "zoo.de", {kA, "zoo.de", "", false}, kA, "zoo.de", "."},
         {Event::Outcome, "fertig", {kA, "zoo.de", "fertig", false}, kA, "zoo.de", "fertig"},
         {Event::Disconnect, "", {kA, "zoo.de", "fertig", true}, "", "", ""},
         {Event::Accept, kB, {kB, "", "", false}, kB, "", ""},
     }},
    {"aClientThatAsksNothing_leavesItsAddress",
     {
         {Event::Accept, kA, {kA, "", "", false}, kA, ".", "."},
         {Event::Disconnect, "", {kA, "", "", true}, "", "", ""},
         // A second disconnection changes nothing.
         {Event::Disconnect, "", {kA, "", "", true}, "", "", ""},
     }},
    {"aNewRequestKeepsTheOutcomeUntilItIsAnswered",
     {
         {Event::Accept, kA, {kA, "", "", false}, kA, ".", "."},
         {Event::Request, "zoo.de", {kA, "zoo.de", "", false}, kA, "zoo.de", "."},
         {Event::Outcome, "fertig", {kA, "zoo.de", "fertig", false}, kA, "zoo.de", "fertig"},
         {Event::Request,
          "zoo.de/nix.txt",
          {kA, "zoo.de/nix.txt", "fertig", false},
          kA,
          "zoo.de/nix.txt",
          "fertig"},
         {Event::Outcome,
          "not found",
          {kA, "zoo.de/nix.txt", "not found", false},
          kA,
          "zoo.de/nix.txt",
          "not found"},
     }},
    // The display follows the newest event, not the number of clients: one of two leaving
    // ends the visit, and a request of the other one is still shown in it.
    {"twoClients_theFirstToLeaveEndsTheVisit",
     {
         {Event::Accept, kA, {kA, "", "", false}, kA, ".", "."},
         {Event::Accept, kB, {kB, "", "", false}, kB, ".", "."},
         {Event::Request, "zoo.de", {kB, "zoo.de", "", false}, kB, "zoo.de", "."},
         {Event::Disconnect, "", {kB, "zoo.de", "", true}, "", "", ""},
         {Event::Request, "schule.de", {kB, "schule.de", "", true}, "", "schule.de", ""},
         {Event::Outcome, "fertig", {kB, "schule.de", "fertig", true}, "", "schule.de", "fertig"},
         {Event::Disconnect, "", {kB, "schule.de", "fertig", true}, "", "", ""},
     }},
};

class LastVisit : public testing::TestWithParam<VisitCase>
{
};

TEST_P(LastVisit, followsTheConnectionEvents)
{
    DisplayState display;
    const DisplayVisit before {".", ".", ".", false};
    EXPECT_EQ(display.lastVisit(), before);

    std::vector<DisplayVisit> signalled;
    QObject::connect(&display, &DisplayState::lastVisitChanged,
                     [&](const DisplayVisit &visit) { signalled.push_back(visit); });
    DisplayVisit previous = before;
    int index = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        signalled.clear();
        switch (step.event) {
        case Event::Accept:
            display.showAccepted(step.text);
            break;
        case Event::Request:
            display.showRequest(step.text);
            break;
        case Event::Outcome:
            display.showOutcome(step.text);
            break;
        case Event::Disconnect:
            display.showDisconnected();
            break;
        }
        EXPECT_EQ(display.lastVisit(), step.visit);
        // One signal for each change of the visit, with the new one, and none without.
        if (step.visit == previous)
            EXPECT_TRUE(signalled.empty());
        else
            EXPECT_EQ(signalled, std::vector<DisplayVisit> {step.visit});
        previous = step.visit;

        EXPECT_EQ(display.clientLabel(), step.client);
        EXPECT_EQ(display.requestLabel(), step.request);
        EXPECT_EQ(display.responseLabel(), step.response);
        const bool connected = step.event != Event::Disconnect && !step.client.isEmpty();
        EXPECT_EQ(display.panelColour(), connected ? DisplayState::clYellow : DisplayState::clLime);
    }
}

// Which frame answered the visit's last request: set with the outcome, told also when only
// the frame differs ("fertig" after a page, then after the error frame), kept when the
// client leaves, and gone with the next client.
TEST(LastAnswer, followsTheOutcomeAndStartsAgainWithTheNextClient)
{
    DisplayState display;
    int signals = 0;
    QObject::connect(&display, &DisplayState::lastVisitChanged, [&] { ++signals; });
    EXPECT_FALSE(display.lastAnswer().has_value());
    display.showAccepted("10.0.0.9");
    display.showRequest("zoo.de");
    display.showOutcome("fertig", www::AnswerKind::Page);
    EXPECT_EQ(display.lastAnswer(), www::AnswerKind::Page);
    signals = 0;
    display.showRequest("");
    display.showOutcome("fertig", www::AnswerKind::Error);
    EXPECT_EQ(display.lastAnswer(), www::AnswerKind::Error);
    EXPECT_EQ(signals, 2) << "the request, then the other frame";
    display.showDisconnected();
    EXPECT_EQ(display.lastAnswer(), www::AnswerKind::Error);
    display.showAccepted("10.0.0.8");
    EXPECT_FALSE(display.lastAnswer().has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, LastVisit, testing::ValuesIn(kVisitCases),
                         [](const testing::TestParamInfo<VisitCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
